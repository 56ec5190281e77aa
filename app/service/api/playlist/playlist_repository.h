#pragma once

#include "app/model/playlist.h"
#include "app/service/api/playlist/playlist_cubit.h"
#include "app/util/errors.h"
#include "app/util/qml_singleton.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class AuthRepository;
class OfflineLibrary;
class PlaylistApi;

// Playlist contents for the logged-in user. Offered to the screens, which create their page's
// PlaylistCubit from it.
class PlaylistRepository : public QObject, public QmlSingleton<PlaylistRepository> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    PlaylistRepository(PlaylistApi &api, AuthRepository &auth, QObject *parent = nullptr);

    // "User not logged in" without a stored login; otherwise the API's error, its text form.
    // `keptShown`: the kept contents are on screen already (keptPlaylistAtOnce); a failure is then
    // only told to the offline library.
    QCoro::Task<Result<Playlist>> getPlaylistContents(QString playlistId, bool keptShown = false);
    // The kept contents to show while the server is asked (see OfflineLibrary::keptPlaylistAtOnce).
    QCoro::Task<std::optional<Playlist>> keptPlaylistAtOnce(QString playlistId);

    // With an offline library: contents fetched are kept, and a server that gave no answer is
    // answered by the kept contents.
    void setOfflineLibrary(OfflineLibrary *offline) { _offline = offline; }

    // A state holder for one playlist page, in its initial state; the page starts the first fetch.
    // With an owner (the page) it is destroyed with it; without one, JavaScript owns it. Either
    // way the page closes it when it goes away.
    Q_INVOKABLE orvelle::PlaylistCubit *createCubit(const QString &playlistId, QObject *owner = nullptr);

private:
    PlaylistApi &_api;
    AuthRepository &_auth;
    OfflineLibrary *_offline = nullptr;
};

} // namespace orvelle
