#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace orvelle::platform {

class AudioDecodeError : public std::runtime_error {
public:
    explicit AudioDecodeError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// Decodes one encoded sound held in memory to interleaved stereo float samples at a fixed output
// rate. The encoded bytes are shared, never copied, so any number of decoders can read one sound.
// Not thread-safe: one decoder belongs to one thread at a time.
class AudioDecoder {
public:
    static constexpr int channels = 2;

    // Opens the container and the first audio stream. Throws AudioDecodeError when the bytes are
    // not a sound FFmpeg can decode.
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
    [[nodiscard]] std::int64_t position() const { return _position; }
    [[nodiscard]] int outputRate() const { return _outputRate; }
    // From the container; absent when it does not say.
    [[nodiscard]] std::optional<std::chrono::microseconds> duration() const { return _duration; }
    [[nodiscard]] const QString &codecName() const { return _codecName; }

private:
    void release();
    bool decodeMore();
    bool convert(AVFrame *frame);
    void resetResampler();

    std::shared_ptr<const QByteArray> _bytes;
    std::int64_t _readOffset = 0;
    int _outputRate;

    AVIOContext *_io = nullptr;
    AVFormatContext *_format = nullptr;
    AVCodecContext *_codec = nullptr;
    SwrContext *_swr = nullptr;
    AVPacket *_packet = nullptr;
    AVFrame *_frame = nullptr;
    int _stream = -1;
    int _swrInRate = 0;
    int _swrInFormat = -1;
    int _swrInChannels = 0;

    std::vector<float> _pending;    // converted frames not yet handed out
    std::size_t _pendingOffset = 0; // in samples
    std::int64_t _position = 0;
    std::optional<std::int64_t> _seekTarget; // set until the first frame after a seek is placed
    bool _drained = false;
    bool _flushing = false;
    std::optional<std::chrono::microseconds> _duration;
    QString _codecName;

    static int readPacket(void *opaque, std::uint8_t *buf, int size);
    static std::int64_t seekBytes(void *opaque, std::int64_t offset, int whence);
};

} // namespace orvelle::platform
