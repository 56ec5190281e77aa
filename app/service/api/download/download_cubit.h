#pragma once

#include "app/model/remote_file.h"
#include "app/model/song.h"
#include "app/service/api/download/download_item.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/api/download/download_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QHash>
#include <QJSValue>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace orvelle {

class SongListModel;

// Downloads and deletions of song files, for the song tiles. One for the whole application.
//
// Besides the single download of the written tiles, a queue: files asked for wait in the order
// asked and at most three run at once; each has an item its tiles follow, and a playlist's
// "Download All" a batch its header follows. The holder's own states are still emitted for every
// file the queue runs, for what reads them.
class DownloadCubit : public ORVELLE_STATE_HOLDER(DownloadState), public QmlSingleton<DownloadCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::DownloadStateKind::Kind kind READ kind NOTIFY stateChanged)
    // The file the current state concerns; empty for DownloadInitial and DownloadError.
    Q_PROPERTY(QString fileId READ fileId NOTIFY stateChanged)
    // A number in [0, 1] while loading with a known size; undefined otherwise.
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY stateChanged)
    // Changes whenever an item or a batch comes or goes (not with their progress), so that a
    // binding that looks one up is evaluated again.
    Q_PROPERTY(int revision READ revision NOTIFY queueChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY queueChanged)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY queueChanged)

public:
    explicit DownloadCubit(DownloadRepository &repository, QObject *parent = nullptr);

    [[nodiscard]] QString fileId() const;
    [[nodiscard]] QVariant progressValue() const;

    // Never fail towards the caller: every failure ends in DownloadError.
    QCoro::Task<void> downloadAndPrepareFile(RemoteFile file);
    QCoro::Task<void> deleteFile(RemoteFile file);

    // For screens, which do not wait for the outcome. `done`, when a function, is called once the
    // deletion has ended while `context` (the asking item) still exists; the state then tells how
    // (DownloadDeleted or DownloadError).
    Q_INVOKABLE void requestDownload(const orvelle::RemoteFile &file);
    Q_INVOKABLE void requestDelete(const orvelle::RemoteFile &file, QObject *context = nullptr,
                                   const QJSValue &done = {});

    static constexpr int maxRunning = 3;

    // Where "Download All" finds a playlist's songs when the caller has none at hand.
    using PlaylistSongs = std::function<QCoro::Task<QList<Song>>(QString playlistId)>;
    void setPlaylistSongs(PlaylistSongs source) { _playlistSongs = std::move(source); }

    [[nodiscard]] int revision() const { return _revision; }
    [[nodiscard]] int runningCount() const { return _running; }
    [[nodiscard]] int queuedCount() const { return int(_waiting.size()); }

    // The queue's item of a file, or null when the file is neither waiting, running nor failed.
    Q_INVOKABLE orvelle::DownloadItem *item(const QString &fileId) const { return _items.value(fileId); }
    // The running "Download All" of a playlist, or null.
    Q_INVOKABLE orvelle::DownloadBatch *batch(const QString &playlistId) const {
        const auto it = _batches.constFind(playlistId);
        return it == _batches.constEnd() ? nullptr : it->object;
    }
    // Queues the song's first file (downloaded from `playlistId`, which may be empty). A file
    // already waiting or running stays where it is; a failed one is tried again at the end.
    Q_INVOKABLE void requestQueue(const orvelle::Song &song, const QString &playlistId = {});
    // Queues every song of the playlist whose file is not on disk, as one batch. `songs`, when
    // given, is the list shown; otherwise the playlist is fetched.
    Q_INVOKABLE void requestQueueAll(const QString &playlistId, orvelle::SongListModel *songs = nullptr);
    // Drops a waiting or failed file, stops a running one (its partial file goes).
    Q_INVOKABLE void requestCancel(const QString &fileId);
    // Stops the single download when it is this file's; it then ends in DownloadError.
    void cancelSingle(const RemoteFile &file);
    // Cancels what of a batch still waits or runs; the files on disk stay.
    Q_INVOKABLE void requestCancelAll(const QString &playlistId);
    // requestDelete for a song, so that the removal tells which song and playlist it was.
    Q_INVOKABLE void requestRemoveSong(const orvelle::Song &song, const QString &playlistId,
                                       QObject *context = nullptr, const QJSValue &done = {});

    void queueAll(const QString &playlistId, const QList<Song> &songs);

Q_SIGNALS:
    void queueChanged();
    // A queued download is on disk: its song as the server gave it and the playlist it was
    // downloaded from (empty when unknown).
    void downloadFinished(const orvelle::Song &song, const QString &playlistId,
                          const orvelle::RemoteFile &file);
    // A file was removed from disk; the song and playlist are empty when the caller did not say.
    void downloadRemoved(const orvelle::Song &song, const QString &playlistId,
                         const orvelle::RemoteFile &file);
    // "Download All" took these songs of a playlist, whether or not any was left to download.
    void playlistQueued(const QString &playlistId, const QList<orvelle::Song> &songs);

private:
    struct Batch {
        DownloadBatch *object = nullptr;
        QStringList fileIds;
        QSet<QString> finished;
        QSet<QString> failed;
    };

    QCoro::Task<void> deleteFileOf(RemoteFile file, Song song, QString playlistId);
    QCoro::Task<void> fetchAndQueueAll(QString playlistId);
    // Adds a file to the end of the queue; false when it was already there.
    bool enqueue(const Song &song, const RemoteFile &file, const QString &playlistId);
    // Starts waiting files while fewer than maxRunning run.
    void pump();
    QCoro::Task<void> run(DownloadItem *item);
    void finish(const QString &fileId, bool ok);
    void removeItem(const QString &fileId);
    void updateBatches();
    void changed();

    DownloadRepository &_repository;
    PlaylistSongs _playlistSongs;
    QHash<QString, DownloadItem *> _items;
    QList<QString> _waiting;
    // Running files whose cancellation has been asked for; a new tap waits until they ended.
    QSet<QString> _cancelling;
    QHash<QString, Batch> _batches;
    int _running = 0;
    int _revision = 0;
};

} // namespace orvelle
