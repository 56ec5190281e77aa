#include "app/service/api/playlists/playlists_repository.h"

#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/playlists/playlists_api.h"
#include "platform/http/http_client.h"

#include <QUuid>

namespace orvelle {

namespace {

const QString notLoggedIn = QStringLiteral("User not logged in");

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString playlistPath(const QString &id) {
    return QStringLiteral("/playlists/") + platform::pathSegment(id);
}

QString folderPath(const QString &id) {
    return QStringLiteral("/folders/") + platform::pathSegment(id);
}

} // namespace

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::getRootPlaylistFolder() {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<PlaylistFolder>::err(notLoggedIn);
    Result<PlaylistFolder> result = co_await _api.getRootPlaylistFolder(user->id);
    if (result.isErr())
        co_return Result<PlaylistFolder>::err(result.error().toString());
    co_return result;
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::changeWithTree(Change change) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<PlaylistFolder>::err(notLoggedIn);
    platform::HttpRequest request;
    request.method = change.method;
    request.path = QStringLiteral("/api/users/") + platform::pathSegment(user->id) + change.path;
    if (change.body)
        request.jsonBody = *change.body;
    QString fault;
    try {
        const platform::HttpResponse response = co_await _api.httpClient().send(std::move(request));
        if (!change.accepted.contains(response.status))
            co_return Result<PlaylistFolder>::err(change.wrongStatus + QString::number(response.status));
        co_return Result<PlaylistFolder>::ok(co_await readFolderAnswer(response));
    } catch (const platform::HttpException &e) {
        fault = e.message();
    } catch (const ParseException &e) {
        fault = e.text();
    }
    co_return Result<PlaylistFolder>::err(change.failure + fault);
}

QCoro::Task<Result<void>> PlaylistsRepository::changeWithoutAnswer(Change change) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<void>::err(notLoggedIn);
    platform::HttpRequest request;
    request.method = change.method;
    request.path = QStringLiteral("/api/users/") + platform::pathSegment(user->id) + change.path;
    if (change.body)
        request.jsonBody = *change.body;
    QString fault;
    try {
        const platform::HttpResponse response = co_await _api.httpClient().send(std::move(request));
        if (!change.accepted.contains(response.status))
            co_return Result<void>::err(change.wrongStatus + QString::number(response.status));
        co_return Result<void>::ok();
    } catch (const platform::HttpException &e) {
        fault = e.message();
    }
    co_return Result<void>::err(change.failure + fault);
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::createPlaylist(QString name,
                                                                        QString parentFolderId) {
    return changeWithTree({"POST",
                           QStringLiteral("/playlists"),
                           QJsonObject{{QStringLiteral("name"), name},
                                       {QStringLiteral("id"), newId()},
                                       {QStringLiteral("parent_folder_id"), parentFolderId}},
                           {201},
                           QStringLiteral("Failed to create playlist: "),
                           QStringLiteral("Error creating playlist: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::createPlaylistFolder(QString name,
                                                                              QString parentFolderId) {
    return changeWithTree({"POST",
                           QStringLiteral("/folders"),
                           QJsonObject{{QStringLiteral("name"), name},
                                       {QStringLiteral("id"), newId()},
                                       {QStringLiteral("parent_folder_id"), parentFolderId}},
                           {201},
                           QStringLiteral("Failed to create playlist folder: "),
                           QStringLiteral("Error creating playlist folder: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::renamePlaylist(QString playlistId, QString newName) {
    return changeWithTree({"PATCH",
                           playlistPath(playlistId) + QStringLiteral("/rename"),
                           QJsonObject{{QStringLiteral("name"), newName}},
                           {200},
                           QStringLiteral("Failed to rename playlist: "),
                           QStringLiteral("Error renaming playlist: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::renameFolder(QString folderId, QString newName) {
    return changeWithTree({"PATCH",
                           folderPath(folderId) + QStringLiteral("/rename"),
                           QJsonObject{{QStringLiteral("name"), newName}},
                           {200},
                           QStringLiteral("Failed to rename folder: "),
                           QStringLiteral("Error renaming folder: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::movePlaylist(QString playlistId,
                                                                      QString targetFolderId) {
    return changeWithTree({"PATCH",
                           playlistPath(playlistId) + QStringLiteral("/move"),
                           QJsonObject{{QStringLiteral("parent_folder_id"), targetFolderId}},
                           {200},
                           QStringLiteral("Failed to move playlist: "),
                           QStringLiteral("Error moving playlist: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::moveFolder(QString folderId,
                                                                    QString targetFolderId) {
    return changeWithTree({"PATCH",
                           folderPath(folderId) + QStringLiteral("/move"),
                           QJsonObject{{QStringLiteral("parent_folder_id"), targetFolderId}},
                           {200},
                           QStringLiteral("Failed to move folder: "),
                           QStringLiteral("Error moving folder: ")});
}

QCoro::Task<Result<void>> PlaylistsRepository::deletePlaylist(QString playlistId) {
    return changeWithoutAnswer({"DELETE",
                                playlistPath(playlistId),
                                std::nullopt,
                                {204, 200},
                                QStringLiteral("Failed to delete playlist: "),
                                QStringLiteral("Error deleting playlist: ")});
}

QCoro::Task<Result<void>> PlaylistsRepository::deleteFolder(QString folderId) {
    return changeWithoutAnswer({"DELETE",
                                folderPath(folderId),
                                std::nullopt,
                                {204, 200},
                                QStringLiteral("Failed to delete folder: "),
                                QStringLiteral("Error deleting folder: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::addSongToPlaylist(QString playlistId,
                                                                           QString songId) {
    return changeWithTree({"POST",
                           playlistPath(playlistId) + QStringLiteral("/songs"),
                           QJsonObject{{QStringLiteral("song_id"), songId}},
                           {200},
                           QStringLiteral("Failed to add song: "),
                           QStringLiteral("Error adding song to playlist: ")});
}

QCoro::Task<Result<void>> PlaylistsRepository::removeSongFromPlaylist(QString playlistId, QString songId) {
    return changeWithoutAnswer(
        {"DELETE",
         playlistPath(playlistId) + QStringLiteral("/songs/") + platform::pathSegment(songId),
         std::nullopt,
         {204, 200},
         QStringLiteral("Failed to remove song: "),
         QStringLiteral("Error removing song from playlist: ")});
}

} // namespace orvelle
