#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

// What the player asks of FFmpeg and TagLib. Their libraries are many and large, and nothing needs
// them before a song is played or a file is read, so they live in a module of their own
// (liborvelle_codecs.so, beside the application library) that is loaded on first use.
namespace orvelle::platform::codecs {

// One sound being decoded to interleaved stereo float samples; see AudioDecoder.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int read(float *out, int maxFrames) = 0;
    virtual void seek(std::int64_t frame) = 0;
    [[nodiscard]] virtual std::int64_t position() const = 0;
    [[nodiscard]] virtual std::optional<std::chrono::microseconds> duration() const = 0;
    [[nodiscard]] virtual QString codecName() const = 0;
};

// What a reader found in a file it knows as audio: the duration, when the file gives one.
struct Reading {
    std::optional<std::chrono::milliseconds> duration;
};

struct Tags {
    QString title;
    QString artist;
    QString album;
};

class Codecs {
public:
    // Bumped whenever this class or Decoder changes, so that a module left from another build is
    // refused rather than called wrongly.
    static constexpr int version = 1;

    virtual ~Codecs() = default;
    [[nodiscard]] virtual int interfaceVersion() const = 0;
    // Null with *error set when the bytes are not a sound FFmpeg can decode.
    [[nodiscard]] virtual std::unique_ptr<Decoder> openDecoder(std::shared_ptr<const QByteArray> bytes,
                                                               int outputRate, QString *error) const = 0;
    // Nothing when TagLib does not know the file as audio.
    [[nodiscard]] virtual std::optional<Reading> durationFromTags(const QString &path) const = 0;
    // Nothing when FFmpeg's demuxer finds no decodable audio stream in it.
    [[nodiscard]] virtual std::optional<Reading> durationFromDemuxer(const QString &path) const = 0;
    [[nodiscard]] virtual Tags tags(const QString &path) const = 0;
};

// The module's codecs, loaded on the first call from any thread; null when the module cannot be
// loaded, with the reason in *error (the same reason on every later call).
[[nodiscard]] const Codecs *load(QString *error);

// Loads the module from `path` instead of where it is looked for, if called before the first load;
// afterwards it changes nothing. For a program that keeps the module elsewhere, and for tests of a
// module that cannot be loaded.
void setModulePath(const QString &path);

} // namespace orvelle::platform::codecs

// The module's one entry point.
extern "C" const orvelle::platform::codecs::Codecs *orvelle_codecs();
