#pragma once

#include "app/model/playlist_folder.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QString>

namespace orvelle {

class AuthRepository;
class OfflineLibrary;
class PlaylistsApi;

// The library tree of the logged-in user and every change to it. Never throws: each failure is an
// Err whose message starts with the operation's fixed prefix ("User not logged in" before any
// request when nobody is).
class PlaylistsRepository {
public:
    PlaylistsRepository(PlaylistsApi &api, AuthRepository &auth)
        : _api(api)
        , _auth(auth) {}

    // With an offline library: a tree fetched is kept, a server that gave no answer is answered
    // by the kept tree, and every change is refused while offline.
    void setOfflineLibrary(OfflineLibrary *offline) { _offline = offline; }

    // `keptShown`: the kept tree is on screen already (keptTreeAtOnce); a failure is then only
    // told to the offline library, not answered by the kept tree again.
    QCoro::Task<Result<PlaylistFolder>> getRootPlaylistFolder(bool keptShown = false);
    // The kept tree to show while the server is asked (see OfflineLibrary::keptTreeAtOnce).
    QCoro::Task<std::optional<PlaylistFolder>> keptTreeAtOnce();

    // New playlists and folders get a fresh random UUID as their id.
    QCoro::Task<Result<PlaylistFolder>> createPlaylist(QString name, QString parentFolderId);
    QCoro::Task<Result<PlaylistFolder>> createPlaylistFolder(QString name, QString parentFolderId);
    QCoro::Task<Result<PlaylistFolder>> renamePlaylist(QString playlistId, QString newName);
    QCoro::Task<Result<PlaylistFolder>> renameFolder(QString folderId, QString newName);
    QCoro::Task<Result<PlaylistFolder>> movePlaylist(QString playlistId, QString targetFolderId);
    QCoro::Task<Result<PlaylistFolder>> moveFolder(QString folderId, QString targetFolderId);
    QCoro::Task<Result<void>> deletePlaylist(QString playlistId);
    QCoro::Task<Result<void>> deleteFolder(QString folderId);
    QCoro::Task<Result<PlaylistFolder>> addSongToPlaylist(QString playlistId, QString songId);
    QCoro::Task<Result<void>> removeSongFromPlaylist(QString playlistId, QString songId);

private:
    // The change of the api, made as the logged-in user.
    template <typename T, typename... Params, typename... Args>
    QCoro::Task<Result<T>> asUser(QCoro::Task<Result<T>> (PlaylistsApi::*change)(QString, Params...),
                                  Args... args);

    PlaylistsApi &_api;
    AuthRepository &_auth;
    OfflineLibrary *_offline = nullptr;
};

} // namespace orvelle
