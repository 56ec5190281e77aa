/*
 * Joins the stored login, the playlist API and the offline library into one answer for a playlist
 * page. Both reads begin with the logged-in user and go no further without one.
 * getPlaylistContents then asks the server: a success is passed to the offline library and
 * returned, while a failure is either reported there or replaced by the kept contents. The offline
 * library is optional, so every use of it sits behind a null check.
 */
#include "app/service/api/playlist/playlist_repository.h"

#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/playlist/playlist_api.h"
#include "app/service/offline/offline_library.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace orvelle {

PlaylistRepository::PlaylistRepository(PlaylistApi &api, AuthRepository &auth, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _auth(auth) {}

QCoro::Task<std::optional<Playlist>> PlaylistRepository::keptPlaylistAtOnce(QString playlistId) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user || !_offline)
        co_return std::nullopt;
    co_return co_await _offline->keptPlaylistAtOnce(user->id, playlistId);
}

QCoro::Task<Result<Playlist>> PlaylistRepository::getPlaylistContents(QString playlistId, bool keptShown) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<Playlist>::err(
            QCoreApplication::translate("PlaylistRepository", "User not logged in"));
    // The repository may be gone when the answer comes; the offline library is asked only while
    // it is there.
    const QPointer<OfflineLibrary> offline(_offline);
    Result<Playlist> result = co_await _api.getPlaylistContents(user->id, playlistId);
    if (result.isErr()) {
        const QString failure = result.error().toString();
        const FailureKind::Kind kind = result.error().kind();
        if (offline && keptShown)
            offline->fetchFailed(kind);
        else if (offline) {
            // Kept contents turn the failed request into a success; with none, the server's
            // failure is returned below.
            if (std::optional<Playlist> kept = co_await offline->keptPlaylist(user->id, playlistId, kind))
                co_return Result<Playlist>::ok(std::move(*kept));
        }
        co_return Result<Playlist>::err(failure, kind);
    }
    if (offline)
        offline->playlistAnswered(user->id, result.value());
    co_return result;
}

PlaylistCubit *PlaylistRepository::createCubit(const QString &playlistId, QObject *owner) {
    auto *cubit = new PlaylistCubit(*this, playlistId, owner);
    // With an owner, the QML garbage collector must not delete what the QObject parent will
    // delete.
    QQmlEngine::setObjectOwnership(cubit, owner ? QQmlEngine::CppOwnership : QQmlEngine::JavaScriptOwnership);
    return cubit;
}

} // namespace orvelle
