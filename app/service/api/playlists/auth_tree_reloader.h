#pragma once

#include "app/service/api/auth/auth_state.h"

#include <QObject>

namespace orvelle {

class AuthCubit;
class PlaylistsCubit;

// Reloads the library tree whenever the kind of the authentication state changes: twice for a
// log-in (when it starts and when it ends), once for a log-out. A new state of the same kind
// reloads nothing; the state the login holder started in is the first "previous" kind.
class AuthTreeReloader : public QObject {
    Q_OBJECT

public:
    AuthTreeReloader(AuthCubit &auth, PlaylistsCubit &playlists, QObject *parent = nullptr);

private:
    void onAuthStateChanged();

    AuthCubit &_auth;
    PlaylistsCubit &_playlists;
    AuthState::Kind _previous;
};

} // namespace orvelle
