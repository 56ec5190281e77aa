#include "app/service/api/download/download_api.h"

#include "platform/metadata/metadata_reader.h"

#include <QCoreApplication>

namespace orvelle {

QString DownloadApi::apiURL(const QString &fileId) {
    return QStringLiteral("/api/songs/download/") + platform::pathSegment(fileId);
}

QCoro::Task<void> DownloadApi::downloadFile(QString fileId, QString savePath,
                                            platform::ProgressCallback onProgress) {
    // A page or a JSON error answered with 200 would otherwise be kept as the song, shown as
    // downloaded and never play. Without the audio libraries nothing can be told to be audio, and
    // the song could not play either: that is the cause then, as playback names it.
    const auto mustBeAudio = [](const QString &path) -> std::optional<QString> {
        if (const std::optional<QString> missing = platform::MetadataReader::readersMissing())
            return QCoreApplication::translate("DownloadApi", "The audio decoder cannot be loaded (%1)")
                .arg(*missing);
        if (platform::MetadataReader::holdsAudio(path))
            return std::nullopt;
        return QCoreApplication::translate("DownloadApi", "The server did not send audio");
    };
    co_await _http.download(apiURL(fileId), savePath, std::move(onProgress), mustBeAudio);
}

} // namespace orvelle
