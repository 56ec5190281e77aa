#pragma once

#include "app/service/api/playlists/playlists_state.h"
#include "app/util/errors.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

class PlaylistsRepository;

// The user's library tree. Change operations run only on a loaded tree and end in a fresh tree from
// the server; they answer with nothing on success, otherwise with the reason.
class PlaylistsCubit : public ORVELLE_STATE_HOLDER(PlaylistsState), public QmlSingleton<PlaylistsCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::PlaylistsStateKind::Kind kind READ kind NOTIFY stateChanged)
    // The root PlaylistFolder while loaded, otherwise undefined.
    Q_PROPERTY(QVariant rootFolder READ rootFolderValue NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // What kind of failure the message describes, while the state is an error.
    Q_PROPERTY(orvelle::FailureKind::Kind failure READ failure NOTIFY stateChanged)

public:
    explicit PlaylistsCubit(PlaylistsRepository &repository, QObject *parent = nullptr);

    // The private create below would hide it, and QML would find no way to get the instance.
    using QmlSingleton<PlaylistsCubit>::create;

    [[nodiscard]] QVariant rootFolderValue() const;
    [[nodiscard]] QString message() const { return state()->message(); }
    [[nodiscard]] FailureKind::Kind failure() const { return state()->failure(); }

    QCoro::Task<void> fetchPlaylists();
    QCoro::Task<std::optional<QString>> createPlaylist(QString name,
                                                       std::optional<QString> parentFolderId = {});
    QCoro::Task<std::optional<QString>> createFolder(QString name,
                                                     std::optional<QString> parentFolderId = {});
    QCoro::Task<std::optional<QString>> renamePlaylist(QString playlistId, QString newName);
    QCoro::Task<std::optional<QString>> renameFolder(QString folderId, QString newName);
    QCoro::Task<std::optional<QString>> movePlaylist(QString playlistId, QString targetFolderId);
    QCoro::Task<std::optional<QString>> moveFolder(QString folderId, QString targetFolderId);
    QCoro::Task<std::optional<QString>> deletePlaylist(QString playlistId);
    QCoro::Task<std::optional<QString>> deleteFolder(QString folderId);
    QCoro::Task<std::optional<QString>> addSongToPlaylist(QString playlistId, QString songId);
    QCoro::Task<std::optional<QString>> removeSongFromPlaylist(QString playlistId, QString songId);

    // For screens: each starts without waiting (see startFromQml); `done` gets null on success or
    // the reason as text, the fetch's `done` nothing, and only while `context` (the asking item)
    // still exists. A parent folder id that is null, undefined
    // or "" means the root folder.
    Q_INVOKABLE void requestFetchPlaylists(QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestCreatePlaylist(const QString &name, const QVariant &parentFolderId,
                                           QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestCreateFolder(const QString &name, const QVariant &parentFolderId,
                                         QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestRenamePlaylist(const QString &playlistId, const QString &newName,
                                           QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestRenameFolder(const QString &folderId, const QString &newName,
                                         QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestMovePlaylist(const QString &playlistId, const QString &targetFolderId,
                                         QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestMoveFolder(const QString &folderId, const QString &targetFolderId,
                                       QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestDeletePlaylist(const QString &playlistId, QObject *context = nullptr,
                                           const QJSValue &done = {});
    Q_INVOKABLE void requestDeleteFolder(const QString &folderId, QObject *context = nullptr,
                                         const QJSValue &done = {});
    Q_INVOKABLE void requestAddSongToPlaylist(const QString &playlistId, const QString &songId,
                                              QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestRemoveSongFromPlaylist(const QString &playlistId, const QString &songId,
                                                   QObject *context = nullptr, const QJSValue &done = {});

    // The folder with this id in the loaded tree (the root for ""), or undefined.
    Q_INVOKABLE QVariant folderById(const QString &folderId) const;

Q_SIGNALS:
    // A change ended without changing anything: in words for the person who asked, the kind's
    // plain cause when it has one, otherwise the reason itself.
    void changeFailed(const QString &text);

private:
    // Reports the failure (see changeFailed) and hands the reason on.
    QString failed(const Exception &error);
    QString failed(const QString &reason);
    enum class Creation { Playlist, Folder };
    QCoro::Task<std::optional<QString>> create(Creation what, QString name,
                                               std::optional<QString> parentFolderId);
    // Waits for a change; when it succeeded, for a full fetch.
    template <typename T> QCoro::Task<std::optional<QString>> finishChange(QCoro::Task<Result<T>> pending);
    // A change of the loaded tree: refused while the tree is not loaded, else made and finished.
    template <typename T, typename... Params, typename... Args>
    QCoro::Task<std::optional<QString>>
    changeLoaded(QCoro::Task<Result<T>> (PlaylistsRepository::*change)(Params...), Args... args);

    // Emits `next`; the tree it replaces is freed on a worker thread, as freeing tens of thousands
    // of songs would stall the event loop.
    void replaceState(std::shared_ptr<const PlaylistsState> next);
    // Frees a replaced state's tree on that worker thread when nothing else holds it.
    static void release(std::shared_ptr<const PlaylistsState> old);

    PlaylistsRepository &_repository;
    // Every request whose answer may replace the tree takes the next number; only the newest one's
    // answer is shown, so a slow early answer never overwrites a later one.
    quint64 _latestTreeRequest = 0;
    // The tree the loading state replaced, until the answer replaces the loading state.
    std::shared_ptr<const PlaylistsState> _replacedTree;
};

} // namespace orvelle
