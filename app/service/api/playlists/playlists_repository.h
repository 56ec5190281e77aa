#pragma once

#include "app/model/playlist_folder.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvelle {

class AuthRepository;
class PlaylistsApi;

// The library tree of the logged-in user and every change to it. Never throws: each failure is an
// Error whose message starts with the operation's fixed prefix.
class PlaylistsRepository {
public:
    PlaylistsRepository(PlaylistsApi &api, AuthRepository &auth)
        : _api(api)
        , _auth(auth) {}

    QCoro::Task<Result<PlaylistFolder>> getRootPlaylistFolder();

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
    // One change request: the status it must answer with, and the two message prefixes.
    struct Change {
        QByteArray method;
        QString path; // below "/api/users/<id>"
        std::optional<QJsonObject> body;
        QList<int> accepted;
        QString wrongStatus; // "Failed to …: "
        QString failure;     // "Error …: "
    };

    // The answer read as a tree.
    QCoro::Task<Result<PlaylistFolder>> changeWithTree(Change change);
    // The answer not read.
    QCoro::Task<Result<void>> changeWithoutAnswer(Change change);

    PlaylistsApi &_api;
    AuthRepository &_auth;
};

} // namespace orvelle
