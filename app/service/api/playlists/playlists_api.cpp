/*
 * Sends the HTTP requests that fetch and change a user's library tree and turns answers and
 * failures into Results. Each change method only describes its request in a Change and passes it
 * to one of two senders: changeWithTree reads the answer as the new tree, changeWithoutAnswer
 * looks at the status alone. An HttpException or ParseException ends here as an error text with a
 * failure kind. Nothing is remembered between calls, so the order of overlapping requests is the
 * caller's concern.
 */
#include "app/service/api/playlists/playlists_api.h"

#include "app/model/model_readers.h"
#include "app/util/answer_reader.h"
#include "platform/http/http_client.h"

#include <QCoreApplication>

namespace orvelle {

namespace {

// The answer read as a library tree, off the event loop. Throws ParseException.
QCoro::Task<PlaylistFolder> readFolderAnswer(const platform::HttpResponse &response) {
    // Passes the task on without being a coroutine itself, and `response` is only a reference: the
    // caller must keep the response alive until the task has finished. Both callers do so by
    // holding it as a local across their co_await.
    return readAnswerBytesOffThread<PlaylistFolder>(response, &readLibraryTree);
}

// The start of every request path. User "u1" renaming playlist "p1" ends up at
// "/api/users/u1/playlists/p1/rename".
QString userPath(const QString &userId) {
    return QStringLiteral("/api/users/") + platform::pathSegment(userId);
}

// Relative to userPath: the two senders put the user's part in front, so a Change must not contain
// it.
QString playlistPath(const QString &id) {
    return QStringLiteral("/playlists/") + platform::pathSegment(id);
}

QString folderPath(const QString &id) {
    return QStringLiteral("/folders/") + platform::pathSegment(id);
}

} // namespace

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::getRootPlaylistFolder(QString userId) {
    // Filled by the handlers and read by the one co_return after them; a success leaves from
    // inside the try and uses neither.
    QString fault;
    FailureKind::Kind kind = FailureKind::Kind::Other;
    try {
        const platform::HttpResponse response =
            co_await _http.get(userPath(userId) + QStringLiteral("/folders"));
        // The reading is awaited inside the try so that a ParseException it throws reaches the
        // handler below.
        co_return Result<PlaylistFolder>::ok(co_await readFolderAnswer(response));
    } catch (const platform::HttpException &e) {
        fault = e.message();
        kind = failureKindOf(e);
    } catch (const ParseException &e) {
        fault = e.text();
        kind = FailureKind::Kind::Unexpected;
    }
    co_return Result<PlaylistFolder>::err(
        QCoreApplication::translate("PlaylistsApi", "Error parsing: ") + fault, kind);
}

// Runs one change and returns the tree the server answers with. Three failures are told apart: a
// status outside `accepted` gives wrongStatus and the number, a failed exchange gives `failure`
// and the exception's message, and an unreadable tree gives `failure` and the parse text with kind
// Unexpected. The parameters are taken by value because they have to live in the coroutine's frame
// while the request is under way.
QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::changeWithTree(QString userId, Change change) {
    platform::HttpRequest request;
    request.method = change.method;
    request.path = userPath(userId) + change.path;
    if (change.body)
        request.jsonBody = *change.body;
    QString fault;
    FailureKind::Kind kind = FailureKind::Kind::Other;
    try {
        const platform::HttpResponse response = co_await _http.send(std::move(request));
        // Tested before the body is read, so the body of a refused change is not parsed as a tree.
        // Creating a playlist accepts 201 only: an answer of 200 ends as "Failed to create
        // playlist: 200".
        if (!change.accepted.contains(response.status))
            co_return Result<PlaylistFolder>::err(change.wrongStatus + QString::number(response.status),
                                                  failureKindOfStatus(response.status));
        co_return Result<PlaylistFolder>::ok(co_await readFolderAnswer(response));
    } catch (const platform::HttpException &e) {
        fault = e.message();
        kind = failureKindOf(e);
    } catch (const ParseException &e) {
        fault = e.text();
        kind = FailureKind::Kind::Unexpected;
    }
    co_return Result<PlaylistFolder>::err(change.failure + fault, kind);
}

// The same exchange as changeWithTree, but the status alone decides success. The body is not
// looked at, which suits 204, a status that carries none, and leaves no ParseException to handle.
// A caller that needs the new tree has to fetch it.
QCoro::Task<Result<void>> PlaylistsApi::changeWithoutAnswer(QString userId, Change change) {
    platform::HttpRequest request;
    request.method = change.method;
    request.path = userPath(userId) + change.path;
    if (change.body)
        request.jsonBody = *change.body;
    QString fault;
    FailureKind::Kind kind = FailureKind::Kind::Other;
    try {
        const platform::HttpResponse response = co_await _http.send(std::move(request));
        if (!change.accepted.contains(response.status))
            co_return Result<void>::err(change.wrongStatus + QString::number(response.status),
                                        failureKindOfStatus(response.status));
        co_return Result<void>::ok();
    } catch (const platform::HttpException &e) {
        fault = e.message();
        kind = failureKindOf(e);
    }
    co_return Result<void>::err(change.failure + fault, kind);
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::createPlaylist(QString userId, QString id, QString name,
                                                                 QString parentFolderId) {
    // The braces fill Change by position: method, path, body, accepted, wrongStatus, failure. The
    // last two are both strings, so swapping them would compile and show only in the messages.
    return changeWithTree(std::move(userId),
                          {"POST",
                           QStringLiteral("/playlists"),
                           QJsonObject{{QStringLiteral("name"), name},
                                       {QStringLiteral("id"), id},
                                       {QStringLiteral("parent_folder_id"), parentFolderId}},
                           {201},
                           QCoreApplication::translate("PlaylistsApi", "Failed to create playlist: "),
                           QCoreApplication::translate("PlaylistsApi", "Error creating playlist: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::createPlaylistFolder(QString userId, QString id,
                                                                       QString name, QString parentFolderId) {
    // The body has the same fields as for a playlist; the path alone makes it a folder.
    return changeWithTree(std::move(userId),
                          {"POST",
                           QStringLiteral("/folders"),
                           QJsonObject{{QStringLiteral("name"), name},
                                       {QStringLiteral("id"), id},
                                       {QStringLiteral("parent_folder_id"), parentFolderId}},
                           {201},
                           QCoreApplication::translate("PlaylistsApi", "Failed to create playlist folder: "),
                           QCoreApplication::translate("PlaylistsApi", "Error creating playlist folder: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::renamePlaylist(QString userId, QString playlistId,
                                                                 QString newName) {
    return changeWithTree(std::move(userId),
                          {"PATCH",
                           playlistPath(playlistId) + QStringLiteral("/rename"),
                           QJsonObject{{QStringLiteral("name"), newName}},
                           {200},
                           QCoreApplication::translate("PlaylistsApi", "Failed to rename playlist: "),
                           QCoreApplication::translate("PlaylistsApi", "Error renaming playlist: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::renameFolder(QString userId, QString folderId,
                                                               QString newName) {
    return changeWithTree(std::move(userId),
                          {"PATCH",
                           folderPath(folderId) + QStringLiteral("/rename"),
                           QJsonObject{{QStringLiteral("name"), newName}},
                           {200},
                           QCoreApplication::translate("PlaylistsApi", "Failed to rename folder: "),
                           QCoreApplication::translate("PlaylistsApi", "Error renaming folder: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::movePlaylist(QString userId, QString playlistId,
                                                               QString targetFolderId) {
    // The body names only the new parent; the item to move is the one in the path.
    return changeWithTree(std::move(userId),
                          {"PATCH",
                           playlistPath(playlistId) + QStringLiteral("/move"),
                           QJsonObject{{QStringLiteral("parent_folder_id"), targetFolderId}},
                           {200},
                           QCoreApplication::translate("PlaylistsApi", "Failed to move playlist: "),
                           QCoreApplication::translate("PlaylistsApi", "Error moving playlist: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::moveFolder(QString userId, QString folderId,
                                                             QString targetFolderId) {
    // The target is sent as given. Whether it can take the folder is the server's decision, and a
    // refusal with 409, for example, reads "Failed to move folder: 409".
    return changeWithTree(std::move(userId),
                          {"PATCH",
                           folderPath(folderId) + QStringLiteral("/move"),
                           QJsonObject{{QStringLiteral("parent_folder_id"), targetFolderId}},
                           {200},
                           QCoreApplication::translate("PlaylistsApi", "Failed to move folder: "),
                           QCoreApplication::translate("PlaylistsApi", "Error moving folder: ")});
}

QCoro::Task<Result<void>> PlaylistsApi::deletePlaylist(QString userId, QString playlistId) {
    // nullopt means that no JSON body is set. Both 204 and 200 count as done, so a server that
    // answers with a body is accepted too and the body is ignored.
    return changeWithoutAnswer(std::move(userId),
                               {"DELETE",
                                playlistPath(playlistId),
                                std::nullopt,
                                {204, 200},
                                QCoreApplication::translate("PlaylistsApi", "Failed to delete playlist: "),
                                QCoreApplication::translate("PlaylistsApi", "Error deleting playlist: ")});
}

QCoro::Task<Result<void>> PlaylistsApi::deleteFolder(QString userId, QString folderId) {
    return changeWithoutAnswer(std::move(userId),
                               {"DELETE",
                                folderPath(folderId),
                                std::nullopt,
                                {204, 200},
                                QCoreApplication::translate("PlaylistsApi", "Failed to delete folder: "),
                                QCoreApplication::translate("PlaylistsApi", "Error deleting folder: ")});
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::addSongToPlaylist(QString userId, QString playlistId,
                                                                    QString songId) {
    // Unlike the removal below, this answers with the whole tree, which
    // PlaylistsCubit::addSongToPlaylist shows without a second fetch.
    return changeWithTree(std::move(userId),
                          {"POST",
                           playlistPath(playlistId) + QStringLiteral("/songs"),
                           QJsonObject{{QStringLiteral("song_id"), songId}},
                           {200},
                           QCoreApplication::translate("PlaylistsApi", "Failed to add song: "),
                           QCoreApplication::translate("PlaylistsApi", "Error adding song to playlist: ")});
}

QCoro::Task<Result<void>> PlaylistsApi::removeSongFromPlaylist(QString userId, QString playlistId,
                                                               QString songId) {
    // The song is named in the path instead of a body: "/playlists/p1/songs/s1" below the user's
    // part. songId needs its own pathSegment call because playlistPath covers only the playlist's
    // id.
    return changeWithoutAnswer(
        std::move(userId),
        {"DELETE",
         playlistPath(playlistId) + QStringLiteral("/songs/") + platform::pathSegment(songId),
         std::nullopt,
         {204, 200},
         QCoreApplication::translate("PlaylistsApi", "Failed to remove song: "),
         QCoreApplication::translate("PlaylistsApi", "Error removing song from playlist: ")});
}

} // namespace orvelle
