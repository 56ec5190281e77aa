/*
 * Listens to the authentication state and starts a library fetch when its kind differs from the
 * remembered one.
 */
#include "app/service/api/playlists/auth_tree_reloader.h"

#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/util/detach.h"

namespace orvelle {

AuthTreeReloader::AuthTreeReloader(AuthCubit &auth, PlaylistsCubit &playlists, QObject *parent)
    : QObject(parent)
    , _auth(auth)
    , _playlists(playlists)
    , _previous(auth.state()->kind()) {
    connect(&auth, &AuthCubit::stateChanged, this, &AuthTreeReloader::onAuthStateChanged);
}

void AuthTreeReloader::onAuthStateChanged() {
    const AuthState::Kind now = _auth.state()->kind();
    if (now == _previous)
        return;
    // Stored before the fetch starts, so a further signal with the same kind returns above.
    _previous = now;
    detach(_playlists.fetchPlaylists());
}

} // namespace orvelle
