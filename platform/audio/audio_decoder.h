#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvelle::platform {

namespace codecs {
class Decoder;
}

class AudioDecodeError : public std::runtime_error {
public:
    explicit AudioDecodeError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// Decodes one encoded sound held in memory to interleaved stereo float samples at a fixed output
// rate. The encoded bytes are shared, never copied, so any number of decoders can read one sound.
// Not thread-safe: one decoder belongs to one thread at a time. FFmpeg is loaded with the first
// decoder made (see platform/codecs/codecs.h).
class AudioDecoder {
public:
    static constexpr int channels = 2;

    // Opens the container and the first audio stream. Throws AudioDecodeError when the bytes are
    // not a sound FFmpeg can decode, or FFmpeg cannot be loaded.
    AudioDecoder(std::shared_ptr<const QByteArray> bytes, int outputRate);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // Fills up to maxFrames frames; fewer only at the end of the sound (0 = ended). A corrupt
    // packet is skipped; an unrecoverable fault ends the sound early rather than throwing.
    int read(float *out, int maxFrames);

    // Moves to an output frame position; the next read starts there (as exactly as the
    // container allows).
    void seek(std::int64_t frame);

    // Output frame position of the next frame read returns.
    [[nodiscard]] std::int64_t position() const;
    [[nodiscard]] int outputRate() const { return _outputRate; }
    // From the container; absent when it does not say.
    [[nodiscard]] std::optional<std::chrono::microseconds> duration() const { return _duration; }
    [[nodiscard]] const QString &codecName() const { return _codecName; }

private:
    std::unique_ptr<codecs::Decoder> _decoder;
    int _outputRate;
    std::optional<std::chrono::microseconds> _duration;
    QString _codecName;
};

} // namespace orvelle::platform
