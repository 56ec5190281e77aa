#pragma once

#include "app/model/playlist_folder.h"
#include "app/util/errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The requests on a user's library tree: the fetch of the whole tree and every change to it.
class PlaylistsApi {
public:
    explicit PlaylistsApi(platform::HttpClient &http)
        : _http(http) {}

    // Any failure, of the exchange or of reading the answer, is "Error parsing: " and its text.
    QCoro::Task<Result<PlaylistFolder>> getRootPlaylistFolder(QString userId);

    // Each change fails with "Failed to <change>: <status>" when the server answers with a status
    // the change does not take, and with "Error <changing>: <text>" when the exchange fails or its
    // answer cannot be read. Those answering with a tree return the whole tree after the change.
    // `id` is the new item's id, chosen by the caller.
    QCoro::Task<Result<PlaylistFolder>> createPlaylist(QString userId, QString id, QString name,
                                                       QString parentFolderId);
    QCoro::Task<Result<PlaylistFolder>> createPlaylistFolder(QString userId, QString id, QString name,
                                                             QString parentFolderId);
    QCoro::Task<Result<PlaylistFolder>> renamePlaylist(QString userId, QString playlistId, QString newName);
    QCoro::Task<Result<PlaylistFolder>> renameFolder(QString userId, QString folderId, QString newName);
    QCoro::Task<Result<PlaylistFolder>> movePlaylist(QString userId, QString playlistId,
                                                     QString targetFolderId);
    QCoro::Task<Result<PlaylistFolder>> moveFolder(QString userId, QString folderId, QString targetFolderId);
    QCoro::Task<Result<void>> deletePlaylist(QString userId, QString playlistId);
    QCoro::Task<Result<void>> deleteFolder(QString userId, QString folderId);
    QCoro::Task<Result<PlaylistFolder>> addSongToPlaylist(QString userId, QString playlistId, QString songId);
    QCoro::Task<Result<void>> removeSongFromPlaylist(QString userId, QString playlistId, QString songId);

private:
    // One change request: the statuses it must answer with, and the two message prefixes.
    struct Change {
        QByteArray method;
        QString path; // below "/api/users/<id>"
        std::optional<QJsonObject> body;
        QList<int> accepted;
        QString wrongStatus; // "Failed to …: "
        QString failure;     // "Error …: "
    };

    // The answer read as a tree.
    QCoro::Task<Result<PlaylistFolder>> changeWithTree(QString userId, Change change);
    // The answer not read.
    QCoro::Task<Result<void>> changeWithoutAnswer(QString userId, Change change);

    platform::HttpClient &_http;
};

} // namespace orvelle
