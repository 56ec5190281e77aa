/*
 * Fetches a song file by id, passing the id through pathSegment() before it joins the path;
 * progress and exceptions come straight from the client.
 */
#include "app/service/api/download/download_api.h"

namespace orvelle {

QString DownloadApi::apiURL(const QString &fileId) {
    return QStringLiteral("/api/songs/download/") + platform::pathSegment(fileId);
}

QCoro::Task<void> DownloadApi::downloadFile(QString fileId, QString savePath,
                                            platform::ProgressCallback onProgress) {
    co_await _http.download(apiURL(fileId), savePath, std::move(onProgress));
}

} // namespace orvelle
