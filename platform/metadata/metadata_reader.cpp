#include "platform/metadata/metadata_reader.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

namespace orvelle::platform {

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

    // Extension first, then content sniffing, so a mislabelled file still resolves. Accurate mode
    // lets the readers look further into the stream where the first headers only give an estimate.
    const QByteArray encoded = QFile::encodeName(path);
    const TagLib::FileRef ref(encoded.constData(), true, TagLib::AudioProperties::Accurate);
    if (ref.isNull() || !ref.file()->isValid())
        throw MetadataException(QStringLiteral("Not a recognised audio file: %1").arg(path));

    const TagLib::AudioProperties *properties = ref.audioProperties();
    if (!properties)
        return std::nullopt;
    const int ms = properties->lengthInMilliseconds();
    // The MPEG reader accepts any bytes under an .mp3 name; with no stream parameters at all it found
    // no audio, which is not the same as audio whose headers lack a length.
    if (ms <= 0 && properties->sampleRate() <= 0 && properties->channels() <= 0)
        throw MetadataException(QStringLiteral("No audio stream found in %1").arg(path));
    if (ms <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

} // namespace orvelle::platform
