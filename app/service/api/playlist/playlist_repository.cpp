#include "app/service/api/playlist/playlist_repository.h"

#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/playlist/playlist_api.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace orvelle {

PlaylistRepository::PlaylistRepository(PlaylistApi &api, AuthRepository &auth, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _auth(auth) {}

QCoro::Task<Result<Playlist>> PlaylistRepository::getPlaylistContents(QString playlistId) {
    const std::optional<LoggedInUser> user = _auth.loggedInUser();
    if (!user)
        co_return Result<Playlist>::err(
            QCoreApplication::translate("PlaylistRepository", "User not logged in"));
    Result<Playlist> result = co_await _api.getPlaylistContents(user->id, playlistId);
    if (result.isErr())
        co_return Result<Playlist>::err(result.error().toString(), result.error().kind());
    co_return result;
}

PlaylistCubit *PlaylistRepository::createCubit(const QString &playlistId, QObject *owner) {
    auto *cubit = new PlaylistCubit(*this, playlistId, owner);
    QQmlEngine::setObjectOwnership(cubit, owner ? QQmlEngine::CppOwnership : QQmlEngine::JavaScriptOwnership);
    return cubit;
}

} // namespace orvelle
