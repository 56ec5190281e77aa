#pragma once

#include "platform/codecs/codecs.h"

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

namespace orvelle::platform::codecs {

// Thrown while opening; it stays inside the module, which hands out its text.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// FFmpeg's decoding of one sound held in memory; what AudioDecoder runs.
class FfmpegDecoder final : public Decoder {
public:
    static constexpr int channels = 2;

    // Throws DecodeError when the bytes are not a sound FFmpeg can decode.
    FfmpegDecoder(std::shared_ptr<const QByteArray> bytes, int outputRate);
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder &) = delete;
    FfmpegDecoder &operator=(const FfmpegDecoder &) = delete;

    int read(float *out, int maxFrames) override;
    void seek(std::int64_t frame) override;
    [[nodiscard]] std::int64_t position() const override { return _position; }
    [[nodiscard]] std::optional<std::chrono::microseconds> duration() const override { return _duration; }
    [[nodiscard]] QString codecName() const override { return _codecName; }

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

} // namespace orvelle::platform::codecs
