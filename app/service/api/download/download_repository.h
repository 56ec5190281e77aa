#pragma once

#include "app/model/remote_file.h"
#include "app/util/errors.h"
#include "platform/http/http_client.h"

#include <QCoroTask>

#include <stdexcept>

namespace orvelle {

class DownloadApi;

// A local-file operation refused or failed (unsafe file name, the download directory cannot be
// made, something that is not a file in the way).
class LocalFileException : public std::runtime_error {
public:
    explicit LocalFileException(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

// Song files on disk. Catches nothing: every failure reaches the caller as an exception
// (platform::HttpException for the transfer, LocalFileException for the disk).
class DownloadRepository {
public:
    explicit DownloadRepository(DownloadApi &api)
        : _api(api) {}

    // Streams the file to its local path; a failed transfer leaves nothing there.
    QCoro::Task<Result<void>> downloadFile(RemoteFile file, platform::ProgressCallback onProgress);
    // Removes the local copy when there is one; no copy is not a failure.
    QCoro::Task<void> deleteFile(RemoteFile file);
    // Removes the temporary files that downloads of a killed or quit program left in the download
    // folder; a live download's stays. Runs off the event loop.
    // With `keepResumable`, cut downloads that can go on from where they stopped stay.
    QCoro::Task<void> removeLeftovers(bool keepResumable = false);
    // Stops the file's running download, which then fails as cancelled; nothing when none runs.
    void cancelDownload(const RemoteFile &file);

private:
    DownloadApi &_api;
};

} // namespace orvelle
