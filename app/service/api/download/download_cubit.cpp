/*
 * Runs song downloads and deletions and reports them as states, either one at a time or through a
 * queue. Queued files have an item in _items and wait by id in _waiting; pump() starts them while
 * fewer than maxRunning run, run() awaits one transfer, and finish() settles its result before
 * pump() fills the freed place. Files queued for a whole playlist also belong to a batch, whose
 * totals updateBatches() recomputes from the items. Since a cancelled transfer ends later than the
 * request to cancel it, _cancelling holds its id until run() comes back.
 */
#include "app/service/api/download/download_cubit.h"

#include "app/models/song_list_model.h"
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

// An invalid value, undefined in QML, means either no download or one whose size is not yet known,
// which differs from a progress of 0.
QVariant DownloadCubit::progressValue() const {
    if (const auto *loading = dynamic_cast<const DownloadLoading *>(state().get())) {
        if (loading->progress())
            return *loading->progress();
    }
    return {};
}

QCoro::Task<void> DownloadCubit::downloadAndPrepareFile(RemoteFile file) {
    QPointer<DownloadCubit> self(this);
    const QString fileId = file.id;
    emitState(std::make_shared<const DownloadLoading>(std::nullopt, fileId));
    try {
        // Every report with a known total is a state of its own; an unknown total adds nothing.
        auto onProgress = [self, fileId](qint64 received, qint64 total) {
            if (!self || total < 0)
                return;
            // 512 of 2048 bytes gives 0.25. An empty file has a total of 0 and counts as complete,
            // which avoids dividing by zero.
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
        qCDebug(lcDownload, "Download of %s failed: %s", qPrintable(fileId), e.what());
        emitState(std::make_shared<const DownloadError>());
    } catch (...) {
        if (self)
            emitState(std::make_shared<const DownloadError>());
    }
}

QCoro::Task<void> DownloadCubit::deleteFile(RemoteFile file) {
    return deleteFileOf(std::move(file), {}, {});
}

QCoro::Task<void> DownloadCubit::deleteFileOf(RemoteFile file, Song song, QString playlistId) {
    QPointer<DownloadCubit> self(this);
    const QString fileId = file.id;
    try {
        co_await _repository.deleteFile(file);
        if (!self)
            co_return;
        emitState(std::make_shared<const DownloadDeleted>(fileId));
        Q_EMIT downloadRemoved(song, playlistId, file);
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
    detach(downloadAndPrepareFile(file));
}
void DownloadCubit::requestDelete(const RemoteFile &file, QObject *context, const QJSValue &done) {
    startFromQml(this, context, deleteFile(file), done);
}

void DownloadCubit::requestRemoveSong(const Song &song, const QString &playlistId, QObject *context,
                                      const QJSValue &done) {
    if (song.songFiles.isEmpty())
        return;
    startFromQml(this, context, deleteFileOf(song.songFiles.first(), song, playlistId), done);
}

void DownloadCubit::changed() {
    ++_revision;
    Q_EMIT queueChanged();
}

// Files are keyed by id, so one file has at most one item however many playlists ask for it. True
// means that the id was added to _waiting; the caller must then call changed() and pump(), as
// nothing starts from here.
bool DownloadCubit::enqueue(const Song &song, const RemoteFile &file, const QString &playlistId) {
    if (DownloadItem *existing = _items.value(file.id)) {
        // A failed item is still in _items and is used again with its first song and playlist id;
        // one that is waiting or running is left alone.
        if (existing->status() != DownloadItem::Status::Failed)
            return false;
        existing->setStatus(DownloadItem::Status::Queued);
        _waiting.append(file.id);
        return true;
    }
    auto *item = new DownloadItem(file, song, playlistId, this);
    _items.insert(file.id, item);
    _waiting.append(file.id);
    return true;
}

void DownloadCubit::requestQueue(const Song &song, const QString &playlistId) {
    if (song.songFiles.isEmpty())
        return;
    if (!enqueue(song, song.songFiles.first(), playlistId))
        return;
    changed();
    pump();
}

void DownloadCubit::requestQueueAll(const QString &playlistId, SongListModel *songs) {
    if (songs) {
        queueAll(playlistId, songs->songs());
        return;
    }
    if (_playlistSongs)
        detach(fetchAndQueueAll(playlistId));
}

QCoro::Task<void> DownloadCubit::fetchAndQueueAll(QString playlistId) {
    QPointer<DownloadCubit> self(this);
    try {
        const QList<Song> songs = co_await _playlistSongs(playlistId);
        if (self)
            queueAll(playlistId, songs);
    } catch (const std::exception &e) {
        qCDebug(lcDownload, "Songs of playlist %s not fetched: %s", qPrintable(playlistId), e.what());
        if (self)
            emitState(std::make_shared<const DownloadError>());
    }
}

void DownloadCubit::queueAll(const QString &playlistId, const QList<Song> &songs) {
    Q_EMIT playlistQueued(playlistId, songs);
    // A second request for the same playlist joins its unfinished batch, and the set of seen ids
    // keeps files already in it from being counted twice.
    Batch &batch = _batches[playlistId];
    QSet<QString> seen(batch.fileIds.cbegin(), batch.fileIds.cend());
    for (const Song &song : songs) {
        if (song.songFiles.isEmpty())
            continue;
        const RemoteFile &file = song.songFiles.first();
        if (seen.contains(file.id) || !file.hasSafeFileName() || file.isDownloaded())
            continue;
        seen.insert(file.id);
        enqueue(song, file, playlistId);
        // Waiting or running from an earlier tap, it belongs to the batch as well.
        batch.fileIds.append(file.id);
        batch.failed.remove(file.id);
    }
    // The lookup by playlist id created the batch if there was none, so an empty one is taken out
    // again.
    if (batch.fileIds.isEmpty()) {
        _batches.remove(playlistId);
        return;
    }
    // Must exist before updateBatches(), which uses it without a check for a batch that has files
    // pending.
    if (!batch.object)
        batch.object = new DownloadBatch(playlistId, this);
    updateBatches();
    changed();
    pump();
}

void DownloadCubit::cancelSingle(const RemoteFile &file) {
    // Only a download outside the queue is stopped here; a queued one also has an item and a batch
    // to settle, which requestCancel() does.
    if (kind() == DownloadState::Kind::Loading && fileId() == file.id && !_items.contains(file.id))
        _repository.cancelDownload(file);
}

void DownloadCubit::requestCancel(const QString &fileId) {
    DownloadItem *item = _items.value(fileId);
    if (!item)
        return;
    if (item->status() == DownloadItem::Status::Running) {
        // Marked before the repository is asked, so finish() knows the transfer as cancelled
        // however soon it ends. The item goes at once, but the running place stays taken until the
        // transfer ends in run(), which then calls pump().
        _cancelling.insert(fileId);
        _repository.cancelDownload(item->file());
    } else {
        _waiting.removeAll(fileId);
    }
    removeItem(fileId);
    updateBatches();
    changed();
}

void DownloadCubit::requestCancelAll(const QString &playlistId) {
    const auto it = _batches.constFind(playlistId);
    if (it == _batches.constEnd())
        return;
    // A copy, because requestCancel() updates the batches and may erase the one that the iterator
    // points to.
    const QStringList fileIds = it->fileIds;
    for (const QString &fileId : fileIds) {
        DownloadItem *item = _items.value(fileId);
        if (item && item->status() != DownloadItem::Status::Failed)
            requestCancel(fileId);
    }
}

void DownloadCubit::removeItem(const QString &fileId) {
    if (DownloadItem *item = _items.take(fileId))
        item->deleteLater();
}

void DownloadCubit::pump() {
    bool started = false;
    // The index moves only past skipped ids, as removal shifts the next one into place. With A, B,
    // C waiting, A still being cancelled and one place free, B starts and A, C remain.
    for (qsizetype i = 0; i < _waiting.size() && _running < maxRunning;) {
        const QString fileId = _waiting.at(i);
        // The same file's cancelled transfer still holds its partial file.
        if (_cancelling.contains(fileId)) {
            ++i;
            continue;
        }
        _waiting.removeAt(i);
        DownloadItem *item = _items.value(fileId);
        if (!item)
            continue;
        // The place is taken and the id is off the list before run() starts, because run() ends by
        // giving the place back and calling pump() again.
        ++_running;
        item->setStatus(DownloadItem::Status::Running);
        started = true;
        detach(run(item));
    }
    if (started)
        changed();
}

QCoro::Task<void> DownloadCubit::run(DownloadItem *item) {
    QPointer<DownloadCubit> self(this);
    QPointer<DownloadItem> watched(item);
    // Copied, as cancelling deletes the item while the transfer is still being awaited.
    const RemoteFile file = item->file();
    const QString fileId = file.id;
    emitState(std::make_shared<const DownloadLoading>(std::nullopt, fileId));
    bool ok = false;
    try {
        auto onProgress = [self, watched, fileId](qint64 received, qint64 total) {
            if (!self || total < 0)
                return;
            const double progress = total > 0 ? double(received) / double(total) : 1.0;
            if (watched)
                watched->setProgress(progress);
            self->emitState(std::make_shared<const DownloadLoading>(progress, fileId));
            self->updateBatches();
        };
        const Result<void> result = co_await _repository.downloadFile(file, std::move(onProgress));
        ok = result.isOk();
    } catch (const std::exception &e) {
        qCDebug(lcDownload, "Queued download of %s failed: %s", qPrintable(fileId), e.what());
    } catch (...) {
    }
    if (!self)
        co_return;
    // The order matters: the place is freed and finish() clears any cancel mark before pump()
    // looks, so a file tapped again after a cancel can start now.
    --_running;
    finish(fileId, ok);
    pump();
}

void DownloadCubit::finish(const QString &fileId, bool ok) {
    if (_cancelling.remove(fileId)) {
        // Cancelled: its item is gone already, or belongs to a new tap that waits for this end.
        // One that ended complete before the cancellation reached it is on disk all the same.
        if (ok)
            emitState(std::make_shared<const DownloadLoaded>(fileId));
        updateBatches();
        changed();
        return;
    }
    DownloadItem *item = _items.value(fileId);
    if (!item)
        return;
    if (ok) {
        const Song song = item->song();
        const QString playlistId = item->playlistId();
        const RemoteFile file = item->file();
        // Several playlists may hold this file. The mark must be set before the item goes, since
        // updateBatches() treats a missing item without it as cancelled.
        for (Batch &batch : _batches)
            if (batch.fileIds.contains(fileId))
                batch.finished.insert(fileId);
        // Told first, so that a tile looks at the disk before its ring goes.
        emitState(std::make_shared<const DownloadLoaded>(fileId));
        Q_EMIT downloadFinished(song, playlistId, file);
        removeItem(fileId);
        updateBatches();
        changed();
    } else {
        // The item stays, so the failure can be shown and enqueue() can queue it again.
        item->setStatus(DownloadItem::Status::Failed);
        for (Batch &batch : _batches)
            if (batch.fileIds.contains(fileId))
                batch.failed.insert(fileId);
        updateBatches();
        changed();
        emitState(std::make_shared<const DownloadError>());
    }
}

void DownloadCubit::updateBatches() {
    for (auto it = _batches.begin(); it != _batches.end();) {
        Batch &batch = *it;
        double done = 0;
        bool pending = false;
        for (const QString &fileId : std::as_const(batch.fileIds)) {
            if (batch.finished.contains(fileId)) {
                done += 1;
                continue;
            }
            const DownloadItem *item = _items.value(fileId);
            // Cancelled and failed files add nothing to the sum but stay in the total.
            if (!item || item->status() == DownloadItem::Status::Failed)
                continue;
            pending = true;
            done += item->fraction();
        }
        // Nothing left to wait for ends the batch, even with failures in it. erase() returns the
        // next position, so the loop must not advance as well.
        if (!pending) {
            if (batch.object)
                batch.object->deleteLater();
            it = _batches.erase(it);
            continue;
        }
        const int total = int(batch.fileIds.size());
        // With one file finished, one failed and one whose fraction is 0.5, the sum is 1.5 of 3,
        // so the batch reports 0.5.
        batch.object->update(total, int(batch.finished.size()), int(batch.failed.size()),
                             std::min(1.0, done / double(total)));
        ++it;
    }
}

} // namespace orvelle
