/*
 * Answers questions about an audio file (its length, whether it holds audio, its tags) through the
 * codecs module, which has to load before any reader can run. The length query throws with a
 * reason when it fails, while the others turn failure into false, empty texts or a returned
 * message.
 */
#include "platform/metadata/metadata_reader.h"

#include "platform/codecs/codecs.h"

#include <QFile>
#include <QFileInfo>

namespace orvelle::platform {

namespace {

const codecs::Codecs &loadedCodecs() {
    QString error;
    const codecs::Codecs *codecs = codecs::load(&error);
    if (!codecs)
        throw MetadataException(QStringLiteral("The audio file readers cannot be loaded (%1)").arg(error));
    return *codecs;
}

} // namespace

std::optional<std::chrono::milliseconds> MetadataReader::duration(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw MetadataException(QStringLiteral("No such file: %1").arg(path));
    if (!info.isFile())
        throw MetadataException(QStringLiteral("Not a file: %1").arg(path));
    {
        // TagLib reports an unopenable file the same way as an unknown format; tell them apart.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw MetadataException(QStringLiteral("Cannot read %1: %2").arg(path, probe.errorString()));
    }

    const codecs::Codecs &codecs = loadedCodecs();
    // Two levels of absence: no result means the reader did not recognise the file, while a result
    // without a duration means audio of unstated length. The latter is returned as nullopt at
    // once, and the demuxer is not asked.
    if (const auto fromTags = codecs.durationFromTags(path))
        return fromTags->duration;
    if (const auto fromDemuxer = codecs.durationFromDemuxer(path))
        return fromDemuxer->duration;
    throw MetadataException(QStringLiteral("Not a recognised audio file: %1").arg(path));
}

bool MetadataReader::holdsAudio(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    const codecs::Codecs *codecs = codecs::load(nullptr);
    // Only the demuxer decides here, so a file that the tag reader alone recognises gives false
    // although duration() accepts it.
    return codecs && codecs->durationFromDemuxer(path).has_value();
}

std::optional<QString> MetadataReader::readersMissing() {
    QString error;
    if (codecs::load(&error))
        return std::nullopt;
    return error;
}

MetadataReader::Tags MetadataReader::tags(const QString &path) {
    const codecs::Codecs *codecs = codecs::load(nullptr);
    // With no module to read them, all three texts stay empty.
    if (!codecs)
        return {};
    codecs::Tags tags = codecs->tags(path);
    return {std::move(tags.title), std::move(tags.artist), std::move(tags.album)};
}

} // namespace orvelle::platform
