#include "platform/codecs/module/file_readers.h"

#include <QFile>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace orvelle::platform::codecs {

std::optional<Reading> durationFromTagLib(const QString &path) {
    // Extension first, then content sniffing, so a mislabelled file still resolves. Accurate mode
    // lets the readers look further into the stream where the first headers only give an estimate.
    const QByteArray encoded = QFile::encodeName(path);
    const TagLib::FileRef ref(encoded.constData(), true, TagLib::AudioProperties::Accurate);
    if (ref.isNull() || !ref.file()->isValid())
        return std::nullopt;

    const TagLib::AudioProperties *properties = ref.audioProperties();
    if (!properties)
        return Reading{};
    const int ms = properties->lengthInMilliseconds();
    // The MPEG reader accepts any bytes under an .mp3 name; with no stream parameters at all it found
    // no audio, which is not the same as audio whose headers lack a length.
    if (ms <= 0 && properties->sampleRate() <= 0 && properties->channels() <= 0)
        return std::nullopt;
    if (ms <= 0)
        return Reading{};
    return Reading{std::chrono::milliseconds(ms)};
}

// The demuxer the player decodes with knows containers TagLib does not (WebM, Matroska, raw AAC,
// …). Returns nothing when it finds no decodable audio stream either.
std::optional<Reading> durationFromDemuxer(const QString &path) {
    // The "file:" prefix and the protocol whitelist keep a crafted name from being read as another
    // protocol (concat:, http:, pipe:, …).
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *format = nullptr;
    const int rc = avformat_open_input(&format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) // the context is freed on failure
        return std::nullopt;
    struct Close {
        AVFormatContext **format;
        ~Close() { avformat_close_input(format); }
    } close{&format};

    if (avformat_find_stream_info(format, nullptr) < 0)
        return std::nullopt;
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return std::nullopt;

    const AVStream *stream = format->streams[index];
    std::int64_t us = 0;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        us = format->duration;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        us = av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    if (us <= 0)
        return Reading{};
    return Reading{std::chrono::milliseconds((us + 500) / 1000)};
}

Tags tagsOf(const QString &path) {
    const QByteArray encoded = QFile::encodeName(path);
    const TagLib::FileRef ref(encoded.constData(), false);
    if (ref.isNull() || !ref.tag())
        return {};
    const TagLib::Tag *tag = ref.tag();
    const auto text = [](const TagLib::String &s) {
        return QString::fromStdString(s.to8Bit(true)).trimmed();
    };
    return {text(tag->title()), text(tag->artist()), text(tag->album())};
}

} // namespace orvelle::platform::codecs
