/*
 * Carries out the disk side of song downloads: it makes the download folder, has the API stream a
 * file to its local path, cancels such a transfer, and deletes local copies. Both cancelling and
 * deleting find the file by the local path derived from the RemoteFile, the same path the download
 * wrote to. Starting a download with an unsafe file name throws, while cancelling or deleting one
 * does nothing.
 */
#include "app/service/api/download/download_repository.h"

#include "app/service/api/download/download_api.h"

#include "app/util/logging.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace orvelle {

QCoro::Task<Result<void>> DownloadRepository::downloadFile(RemoteFile file,
                                                           platform::ProgressCallback onProgress) {
    // The id names both the request and the file on disk: refuse before touching either.
    if (!file.hasSafeFileName())
        throw LocalFileException(
            QCoreApplication::translate("DownloadRepository", "Refusing unsafe file name \"%1\"")
                .arg(file.fileName()));

    const QString directory = RemoteFile::getDownloadDirectory();
    // mkpath also succeeds when the folder already exists, so only a real failure to make it
    // throws.
    if (!QDir().mkpath(directory))
        throw LocalFileException(
            QCoreApplication::translate("DownloadRepository", "Cannot create the download folder %1")
                .arg(directory));

    // A failed transfer throws out of this co_await, so the ok below is reached only after
    // success.
    co_await _api.downloadFile(file.id, file.localPath(), std::move(onProgress));
    co_return Result<void>::ok();
}

QCoro::Task<void> DownloadRepository::removeLeftovers(bool keepResumable) {
    // The work is made before the co_await, and its arguments are named values: g++ 12 destroys
    // a capturing lambda inside that expression, and a temporary argument here, twice.
    const QString directory = RemoteFile::getDownloadDirectory();
    QFuture<int> sweep =
        QtConcurrent::run(&platform::HttpClient::removeStaleTemporaryFiles, directory, keepResumable);
    const int removed = co_await sweep;
    if (removed > 0)
        qCInfo(lcDownload, "Removed %d unfinished download(s) left from an earlier run", removed);
}

void DownloadRepository::cancelDownload(const RemoteFile &file) {
    if (file.hasSafeFileName())
        _api.cancelDownload(file.localPath());
}

QCoro::Task<void> DownloadRepository::deleteFile(RemoteFile file) {
    if (!file.hasSafeFileName())
        co_return;
    const QString target = file.localPath();
    const QFileInfo info(target);
    // exists() follows symbolic links and is false for a dangling one; the second test lets such a
    // link be removed too.
    if (!info.exists() && !info.isSymLink())
        co_return;
    // isDir() follows links as well, so a link to a folder is refused like the folder itself.
    if (info.isDir())
        throw LocalFileException(
            QCoreApplication::translate("DownloadRepository", "Cannot delete %1: it is a folder")
                .arg(target));
    QFile f(target);
    if (!f.remove())
        throw LocalFileException(QCoreApplication::translate("DownloadRepository", "Cannot delete %1: %2")
                                     .arg(target, f.errorString()));
}

} // namespace orvelle
