#pragma once

#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QString>

namespace orvelle {

// The song file request.
class DownloadApi {
public:
    explicit DownloadApi(platform::HttpClient &http)
        : _http(http) {}

    // The file's path on the server; the id is one path segment whatever it holds.
    [[nodiscard]] static QString apiURL(const QString &fileId);

    // Streams the file to `savePath`. The client writes beside it and renames into place only when
    // the body is complete and holds audio, so a failed transfer leaves nothing there. Throws
    // platform::HttpException.
    QCoro::Task<void> downloadFile(QString fileId, QString savePath, platform::ProgressCallback onProgress);
    void cancelDownload(const QString &savePath) { _http.cancelDownload(savePath); }
    // See platform::HttpClient::setResumeDownloads.
    void setResumeDownloads(bool on) { _http.setResumeDownloads(on); }

private:
    platform::HttpClient &_http;
};

} // namespace orvelle
