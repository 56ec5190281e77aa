/*
 * Runs downloads and deletions and publishes their course as states. A download emits loading
 * without a fraction, then loading with one for each usable progress report, then loaded or error;
 * a deletion emits only its outcome. All files share the one current state, so a tile has to
 * compare fileId with its own file before it uses kind or progress. After each await the code
 * checks that the object still exists.
 */
#include "app/service/api/download/download_cubit.h"

#include "app/util/detach.h"
#include "app/util/logging.h"
#include "app/util/qml_bridge.h"

#include <QDebug>
#include <QPointer>

namespace orvelle {

DownloadCubit::DownloadCubit(DownloadRepository &repository, QObject *parent)
    : StateHolder(std::make_shared<const DownloadInitial>(), parent)
    , _repository(repository) {}

QString DownloadCubit::fileId() const {
    const DownloadState *s = state().get();
    if (const auto *loading = dynamic_cast<const DownloadLoading *>(s))
        return loading->fileId();
    if (const auto *loaded = dynamic_cast<const DownloadLoaded *>(s))
        return loaded->fileId();
    if (const auto *deleted = dynamic_cast<const DownloadDeleted *>(s))
        return deleted->fileId();
    return {};
}

QVariant DownloadCubit::progressValue() const {
    if (const auto *loading = dynamic_cast<const DownloadLoading *>(state().get())) {
        // Before the first report with a known total there is no fraction, and an invalid QVariant
        // is returned rather than 0.
        if (loading->progress())
            return *loading->progress();
    }
    return {};
}

QCoro::Task<void> DownloadCubit::downloadAndPrepareFile(RemoteFile file) {
    QPointer<DownloadCubit> self(this);
    // Copied first, because file is moved into the repository call and the later states still need
    // the id.
    const QString fileId = file.id;
    emitState(std::make_shared<const DownloadLoading>(std::nullopt, fileId));
    try {
        // Every report with a known total is a state of its own; an unknown total adds nothing.
        auto onProgress = [self, fileId](qint64 received, qint64 total) {
            // The callback holds its own guarded pointer, since a report may arrive after this
            // object is gone.
            if (!self || total < 0)
                return;
            // 512 of 2048 bytes gives 0.25. A total of 0 is an empty file and counts as complete,
            // which also avoids dividing by zero.
            const double progress = total > 0 ? double(received) / double(total) : 1.0;
            self->emitState(std::make_shared<const DownloadLoading>(progress, fileId));
        };
        const Result<void> result = co_await _repository.downloadFile(std::move(file), std::move(onProgress));
        if (!self)
            co_return;
        if (result.isOk())
            emitState(std::make_shared<const DownloadLoaded>(fileId));
        else
            emitState(std::make_shared<const DownloadError>());
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The reason goes to the log only; DownloadError is constructed without one.
        qCDebug(lcDownload, "Download of %s failed: %s", qPrintable(fileId), e.what());
        emitState(std::make_shared<const DownloadError>());
    } catch (...) {
        if (self)
            emitState(std::make_shared<const DownloadError>());
    }
}

QCoro::Task<void> DownloadCubit::deleteFile(RemoteFile file) {
    QPointer<DownloadCubit> self(this);
    const QString fileId = file.id;
    try {
        // The repository also returns normally when there was no local copy, so that case ends in
        // DownloadDeleted too.
        co_await _repository.deleteFile(std::move(file));
        if (!self)
            co_return;
        emitState(std::make_shared<const DownloadDeleted>(fileId));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCDebug(lcDownload, "Deletion of %s failed: %s", qPrintable(fileId), e.what());
        emitState(std::make_shared<const DownloadError>());
    } catch (...) {
        if (self)
            emitState(std::make_shared<const DownloadError>());
    }
}

void DownloadCubit::requestDownload(const RemoteFile &file) {
    // The coroutine takes its file by value, so it does not depend on the caller's reference once
    // this method has returned.
    detach(downloadAndPrepareFile(file));
}
void DownloadCubit::requestDelete(const RemoteFile &file, const QJSValue &done) {
    startFromQml(this, deleteFile(file), done);
}

} // namespace orvelle
