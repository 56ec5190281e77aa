/*
 * Carries out reads and changes of the library tree through the playlist API in the name of the
 * logged-in user. Every change goes through asUser, which checks the login and the offline state
 * before sending anything and puts the user's id in front of the other arguments. Reading the tree
 * takes its own path: the server is asked even while offline, and the offline library, if set,
 * hears the outcome and may supply a kept tree in place of an error.
 */
#include "app/service/api/playlists/playlists_repository.h"

#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/playlists/playlists_api.h"
#include "app/service/offline/offline_library.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

namespace orvelle {

namespace {

QString notLoggedIn() {
    return QCoreApplication::translate("PlaylistsRepository", "User not logged in");
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Takes its arguments by value because the callers below are plain functions whose own parameters
// are gone once they return the task; the coroutine frame holds these instead. T follows from the
// API method, so the deletions give Result<void> without naming it.
template <typename T, typename... Params, typename... Args>
QCoro::Task<Result<T>> PlaylistsRepository::asUser(QCoro::Task<Result<T>> (PlaylistsApi::*change)(QString,
                                                                                                  Params...),
                                                   Args... args) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<T>::err(notLoggedIn());
    // Checked after the login, so someone both logged out and offline is told about the login.
    if (_offline && _offline->isOffline())
        co_return Result<T>::err(OfflineLibrary::offlineMessage());
    co_return co_await (_api.*change)(user->id, std::move(args)...);
}

QCoro::Task<std::optional<PlaylistFolder>> PlaylistsRepository::keptTreeAtOnce() {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    // An empty answer therefore also covers a logged-out user and a missing offline library.
    if (!user || !_offline)
        co_return std::nullopt;
    co_return co_await _offline->keptTreeAtOnce(user->id);
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::getRootPlaylistFolder(bool keptShown) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<PlaylistFolder>::err(notLoggedIn());
    // The repository may be gone when the answer comes; the offline library is asked only while
    // it is there.
    const QPointer<OfflineLibrary> offline(_offline);
    // The user was read before this wait, so the answer is filed under the id that asked, even if
    // the login changes meanwhile.
    Result<PlaylistFolder> result = co_await _api.getRootPlaylistFolder(user->id);
    if (result.isErr()) {
        const QString failure = result.error().toString();
        const FailureKind::Kind kind = result.error().kind();
        if (offline && keptShown)
            offline->fetchFailed(kind);
        else if (offline) {
            // A kept tree turns the failure into an ok result; without one the Err below passes on
            // the server call's text and kind.
            if (std::optional<PlaylistFolder> kept = co_await offline->keptTree(user->id, kind))
                co_return Result<PlaylistFolder>::ok(std::move(*kept));
        }
        co_return Result<PlaylistFolder>::err(failure, kind);
    }
    if (offline)
        offline->treeAnswered(user->id, result.value());
    co_return result;
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::createPlaylist(QString name,
                                                                        QString parentFolderId) {
    // The id is made before the request and travels between the user's id and the name.
    return asUser(&PlaylistsApi::createPlaylist, newId(), std::move(name), std::move(parentFolderId));
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::createPlaylistFolder(QString name,
                                                                              QString parentFolderId) {
    return asUser(&PlaylistsApi::createPlaylistFolder, newId(), std::move(name), std::move(parentFolderId));
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::renamePlaylist(QString playlistId, QString newName) {
    return asUser(&PlaylistsApi::renamePlaylist, std::move(playlistId), std::move(newName));
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::renameFolder(QString folderId, QString newName) {
    return asUser(&PlaylistsApi::renameFolder, std::move(folderId), std::move(newName));
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::movePlaylist(QString playlistId,
                                                                      QString targetFolderId) {
    return asUser(&PlaylistsApi::movePlaylist, std::move(playlistId), std::move(targetFolderId));
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::moveFolder(QString folderId,
                                                                    QString targetFolderId) {
    return asUser(&PlaylistsApi::moveFolder, std::move(folderId), std::move(targetFolderId));
}

// Success carries no tree, so a caller that shows the library has to fetch it again.
QCoro::Task<Result<void>> PlaylistsRepository::deletePlaylist(QString playlistId) {
    return asUser(&PlaylistsApi::deletePlaylist, std::move(playlistId));
}

QCoro::Task<Result<void>> PlaylistsRepository::deleteFolder(QString folderId) {
    return asUser(&PlaylistsApi::deleteFolder, std::move(folderId));
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsRepository::addSongToPlaylist(QString playlistId,
                                                                           QString songId) {
    return asUser(&PlaylistsApi::addSongToPlaylist, std::move(playlistId), std::move(songId));
}

QCoro::Task<Result<void>> PlaylistsRepository::removeSongFromPlaylist(QString playlistId, QString songId) {
    return asUser(&PlaylistsApi::removeSongFromPlaylist, std::move(playlistId), std::move(songId));
}

} // namespace orvelle
