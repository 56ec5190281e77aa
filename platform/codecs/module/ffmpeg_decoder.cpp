/*
 * Decodes a sound held in memory to interleaved stereo float samples at one fixed output rate.
 * FFmpeg pulls bytes through two callbacks that move a shared read offset, and packets become
 * frames in decodeMore, which passes them to convert for resampling into a pending buffer that
 * read copies out. A seek empties that chain and leaves a target behind, and convert clears it
 * once it has placed the first usable frame. Nothing here takes a lock, so read and seek must not
 * overlap.
 */
#include "platform/codecs/module/ffmpeg_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace orvelle::platform::codecs {

namespace {

constexpr int ioBufferSize = 32 * 1024;
// A run of decode errors this long means the stream is garbage from here on.
constexpr int maxConsecutiveErrors = 500;

// av_strerror writes a generic message for a code it does not know, so the text is usable either
// way.
QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// FFmpeg calls this to refill its buffer. The end must be reported as AVERROR_EOF, since a return
// of 0 is not how this callback signals it. With 40000 bytes left and room for 32768, the first
// call copies 32768 and the next 7232.
int FfmpegDecoder::readPacket(void *opaque, std::uint8_t *buf, int size) {
    auto *self = static_cast<FfmpegDecoder *>(opaque);
    const std::int64_t left = self->_bytes->size() - self->_readOffset;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buf, self->_bytes->constData() + self->_readOffset, static_cast<std::size_t>(n));
    self->_readOffset += n;
    return n;
}

std::int64_t FfmpegDecoder::seekBytes(void *opaque, std::int64_t offset, int whence) {
    auto *self = static_cast<FfmpegDecoder *>(opaque);
    const std::int64_t total = self->_bytes->size();
    std::int64_t target = 0;
    // AVSEEK_FORCE is a modifier bit that may come with the mode, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    // A size query answers the total and must leave the read offset where it is.
    case AVSEEK_SIZE:
        return total;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = self->_readOffset + offset;
        break;
    case SEEK_END:
        target = total + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A target equal to the total is allowed: it is the end position, and the next readPacket
    // reports the end of the data.
    if (target < 0 || target > total)
        return AVERROR(EINVAL);
    self->_readOffset = target;
    return target;
}

FfmpegDecoder::FfmpegDecoder(std::shared_ptr<const QByteArray> bytes, int outputRate)
    : _bytes(std::move(bytes))
    , _outputRate(outputRate) {
    // A constructor that throws never gets its destructor run, so this guard releases whatever was
    // built so far. It is disarmed as the last step, after which the destructor owns the cleanup.
    struct Cleanup {
        FfmpegDecoder *self;
        bool armed = true;
        ~Cleanup() {
            if (armed)
                self->release();
        }
    } cleanup{this};

    if (!_bytes || _bytes->isEmpty())
        throw DecodeError(QStringLiteral("The file is empty"));
    if (_outputRate <= 0)
        throw DecodeError(QStringLiteral("Invalid output rate"));

    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    if (!ioBuffer)
        throw DecodeError(QStringLiteral("Out of memory"));
    // The context keeps this object's address for the callbacks, so the object must stay where it
    // is; the deleted copy operations ensure that. The zero marks the context as read-only.
    _io = avio_alloc_context(ioBuffer, ioBufferSize, 0, this, &FfmpegDecoder::readPacket, nullptr,
                             &FfmpegDecoder::seekBytes);
    if (!_io) {
        // Without a context nothing else owns the buffer yet, so release() could not find it.
        av_free(ioBuffer);
        throw DecodeError(QStringLiteral("Out of memory"));
    }
    _format = avformat_alloc_context();
    if (!_format)
        throw DecodeError(QStringLiteral("Out of memory"));
    _format->pb = _io;
    // Custom I/O tells FFmpeg that the caller owns pb, so closing the format leaves _io for
    // release() to free.
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // No name is needed because the bytes come through pb, and the format is probed from the
    // content. On failure _format is also set to null, so the guard does not free it twice.
    int rc = avformat_open_input(&_format, nullptr, nullptr, nullptr);
    if (rc < 0) // avformat_open_input frees the context on failure
        throw DecodeError(QStringLiteral("Not a known audio format (%1)").arg(avError(rc)));
    rc = avformat_find_stream_info(_format, nullptr);
    if (rc < 0)
        throw DecodeError(QStringLiteral("Unreadable audio file (%1)").arg(avError(rc)));

    const AVCodec *codec = nullptr;
    _stream = av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (_stream < 0 || !codec)
        throw DecodeError(QStringLiteral("The file holds no audio stream"));
    // Embedded cover pictures and the like would only cost reading time.
    for (unsigned i = 0; i < _format->nb_streams; ++i) {
        if (static_cast<int>(i) != _stream)
            _format->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream *stream = _format->streams[_stream];

    _codec = avcodec_alloc_context3(codec);
    if (!_codec)
        throw DecodeError(QStringLiteral("Out of memory"));
    rc = avcodec_parameters_to_context(_codec, stream->codecpar);
    if (rc < 0)
        throw DecodeError(QStringLiteral("Unsupported audio stream (%1)").arg(avError(rc)));
    // The decoder needs the unit of the packet timestamps to work with them; convert later reads
    // the frame timestamps in the same stream time base.
    _codec->pkt_timebase = stream->time_base;
    rc = avcodec_open2(_codec, codec, nullptr);
    if (rc < 0)
        throw DecodeError(
            QStringLiteral("Cannot decode %1 (%2)").arg(QString::fromUtf8(codec->name), avError(rc)));
    // This is the name of the decoder chosen, which can differ from the name of the codec itself.
    _codecName = QString::fromUtf8(codec->name);

    _packet = av_packet_alloc();
    _frame = av_frame_alloc();
    if (!_packet || !_frame)
        throw DecodeError(QStringLiteral("Out of memory"));

    // The container's duration is already in microseconds. The stream's is in its own time base:
    // 441000 ticks of 1/44100 s become 10000000 µs. With neither known, _duration stays empty.
    if (_format->duration != AV_NOPTS_VALUE && _format->duration > 0)
        _duration = std::chrono::microseconds(_format->duration);
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        _duration =
            std::chrono::microseconds(av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q));

    cleanup.armed = false;
}

FfmpegDecoder::~FfmpegDecoder() {
    release();
}

// Works on a half-built object too, as the FFmpeg free functions used here accept null and reset
// the pointer. The format goes before _io because it still refers to it.
void FfmpegDecoder::release() {
    av_frame_free(&_frame);
    av_packet_free(&_packet);
    swr_free(&_swr);
    avcodec_free_context(&_codec);
    avformat_close_input(&_format);
    if (_io) {
        // The buffer is freed through the context because FFmpeg may have replaced the one
        // allocated in the constructor.
        av_freep(&_io->buffer);
        avio_context_free(&_io);
    }
}

void FfmpegDecoder::resetResampler() {
    swr_free(&_swr);
    _swrInRate = 0;
    _swrInFormat = -1;
    _swrInChannels = 0;
}

// Appends one decoded frame to _pending as stereo floats. False means the frame added nothing, and
// decodeMore then goes on to the next one.
bool FfmpegDecoder::convert(AVFrame *frame) {
    const int inChannels =
        frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : _codec->ch_layout.nb_channels;
    if (inChannels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0)
        return false;
    // The input rate, sample format or channel count can change within a stream, and a resampler
    // is only valid for the input it was set up with.
    if (!_swr || frame->sample_rate != _swrInRate || frame->format != _swrInFormat ||
        inChannels != _swrInChannels) {
        resetResampler();
        AVChannelLayout inLayout{};
        // Without a usable layout the default for the channel count is taken, such as mono for 1.
        if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        else
            av_channel_layout_default(&inLayout, inChannels);
        AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
        int rc =
            swr_alloc_set_opts2(&_swr, &outLayout, AV_SAMPLE_FMT_FLT, _outputRate, &inLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (rc < 0 || swr_init(_swr) < 0) {
            resetResampler();
            return false;
        }
        // Recorded only after a successful init; after a failure the next frame tries again from
        // scratch.
        _swrInRate = frame->sample_rate;
        _swrInFormat = frame->format;
        _swrInChannels = inChannels;
    }

    // This is an upper bound that includes samples the resampler still holds. 1024 frames from
    // 44100 to 48000 Hz come to about 1115, so the buffer is grown to the bound and then cut to
    // what was really written.
    const int capacity = swr_get_out_samples(_swr, frame->nb_samples);
    if (capacity <= 0)
        return false;
    const std::size_t start = _pending.size();
    _pending.resize(start + static_cast<std::size_t>(capacity) * channels);
    auto *out = reinterpret_cast<std::uint8_t *>(_pending.data() + start);
    const int got = swr_convert(_swr, &out, capacity, const_cast<const std::uint8_t **>(frame->extended_data),
                                frame->nb_samples);
    if (got <= 0) {
        _pending.resize(start);
        return false;
    }
    _pending.resize(start + static_cast<std::size_t>(got) * channels);

    if (_seekTarget) {
        // Place the first frame after a seek by its timestamp and drop what lies before the target,
        // so a seek lands on the sample asked for, not on the packet boundary before it.
        const AVStream *stream = _format->streams[_stream];
        const std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            _position = *_seekTarget;
            _seekTarget.reset();
            return true;
        }
        const std::int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        const std::int64_t at = av_rescale_q(pts - origin, stream->time_base, AVRational{1, _outputRate});
        // Both values are in output frames. With a target of 48000, a block starting at 47000 and
        // 1152 frames long, drop is 1000: 152 frames (304 floats) stay and the position becomes
        // 48000. A block that ends at or before the target is discarded whole and the target stays
        // set.
        const std::int64_t drop = *_seekTarget - at;
        if (drop <= 0) {
            _position = std::max<std::int64_t>(at, 0);
            _seekTarget.reset();
            return true;
        }
        if (drop >= got) {
            _pending.resize(start);
            return false;
        }
        _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(start),
                       _pending.begin() +
                           static_cast<std::ptrdiff_t>(start + static_cast<std::size_t>(drop) * channels));
        _position = *_seekTarget;
        _seekTarget.reset();
    }
    return true;
}

// Runs until _pending has gained frames or the stream is drained. The decoder is asked for output
// first and gets a new packet only when it has none to give. The error count starts anew with each
// call.
bool FfmpegDecoder::decodeMore() {
    int errors = 0;
    while (!_drained) {
        int rc = avcodec_receive_frame(_codec, _frame);
        if (rc == 0) {
            const bool produced = convert(_frame);
            av_frame_unref(_frame);
            if (produced)
                return true;
            continue;
        }
        if (rc == AVERROR_EOF) {
            _drained = true;
            break;
        }
        if (rc != AVERROR(EAGAIN) && ++errors > maxConsecutiveErrors) {
            _drained = true;
            break;
        }
        // After the flush no more packets will come, so a decoder with no frame to give is
        // finished.
        if (_flushing) {
            _drained = true;
            break;
        }
        rc = av_read_frame(_format, _packet);
        if (rc < 0) {
            // End of the data (or an unreadable rest): let the decoder hand out what it holds.
            avcodec_send_packet(_codec, nullptr);
            _flushing = true;
            continue;
        }
        if (_packet->stream_index == _stream) {
            rc = avcodec_send_packet(_codec, _packet);
            if (rc < 0 && rc != AVERROR(EAGAIN) && ++errors > maxConsecutiveErrors)
                _drained = true;
        }
        av_packet_unref(_packet);
    }
    // The resampler keeps a few samples of delay; hand them out once at the very end.
    if (_swr && !_seekTarget) {
        const int capacity = swr_get_out_samples(_swr, 0);
        if (capacity > 0) {
            const std::size_t start = _pending.size();
            _pending.resize(start + static_cast<std::size_t>(capacity) * channels);
            auto *out = reinterpret_cast<std::uint8_t *>(_pending.data() + start);
            const int got = swr_convert(_swr, &out, capacity, nullptr, 0);
            _pending.resize(start + static_cast<std::size_t>(std::max(got, 0)) * channels);
        }
        swr_free(&_swr);
        return _pending.size() > _pendingOffset;
    }
    return false;
}

// Returns fewer frames than asked for only when the stream has ended. With 1152 frames pending and
// 1024 wanted, 128 stay for the next call, with _pendingOffset at 2048 samples.
int FfmpegDecoder::read(float *out, int maxFrames) {
    int done = 0;
    while (done < maxFrames) {
        const std::size_t available = (_pending.size() - _pendingOffset) / channels;
        if (available == 0) {
            _pending.clear();
            _pendingOffset = 0;
            if (!decodeMore())
                break;
            continue;
        }
        const int n =
            static_cast<int>(std::min<std::size_t>(available, static_cast<std::size_t>(maxFrames - done)));
        std::memcpy(out + static_cast<std::size_t>(done) * channels, _pending.data() + _pendingOffset,
                    static_cast<std::size_t>(n) * channels * sizeof(float));
        _pendingOffset += static_cast<std::size_t>(n) * channels;
        done += n;
        _position += n;
    }
    return done;
}

// Frames are counted at the output rate, so frame 96000 at 48000 Hz is tick 88200 in a 1/44100
// time base. The stream's start time is added here and taken off again in convert.
void FfmpegDecoder::seek(std::int64_t frame) {
    frame = std::max<std::int64_t>(frame, 0);
    const AVStream *stream = _format->streams[_stream];
    std::int64_t ts = av_rescale_q(frame, AVRational{1, _outputRate}, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        ts += stream->start_time;
    // Seeking backward lands at or before the target, which leaves convert the surplus to drop.
    int rc = av_seek_frame(_format, _stream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        const std::int64_t us = av_rescale(frame, AV_TIME_BASE, _outputRate);
        rc = avformat_seek_file(_format, -1, INT64_MIN, us, INT64_MAX, 0);
    }
    if (rc < 0) {
        // The container cannot seek: start over and decode up to the target instead.
        _readOffset = 0;
        avio_seek(_io, 0, SEEK_SET);
        avformat_seek_file(_format, _stream, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
    }
    // The decoder must forget its old state, above all after a flush, or it would refuse new
    // packets. The resampler and _pending still hold sound from the old place, and clearing both
    // flags lets decodeMore run again after the end was reached.
    avcodec_flush_buffers(_codec);
    resetResampler();
    _pending.clear();
    _pendingOffset = 0;
    _drained = false;
    _flushing = false;
    _position = frame;
    _seekTarget = frame;
}

} // namespace orvelle::platform::codecs
