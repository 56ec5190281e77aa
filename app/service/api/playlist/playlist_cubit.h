#pragma once

#include "app/models/song_list_model.h"
#include "app/service/api/playlist/playlist_state.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class PlaylistRepository;

// The contents of one playlist page. Belongs to the page and is closed with it; answers that
// arrive after that are dropped.
class PlaylistCubit : public ORVELLE_STATE_HOLDER(PlaylistState) {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PlaylistRepository.createCubit")
    Q_PROPERTY(orvelle::PlaylistStateKind::Kind kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QString playlistId READ playlistId CONSTANT)
    // The Playlist while loaded, otherwise undefined.
    Q_PROPERTY(QVariant playlist READ playlistValue NOTIFY stateChanged)
    // The songs of the playlist loaded last: kept while it loads again, changed in place when it
    // has loaded, emptied by an error.
    Q_PROPERTY(orvelle::SongListModel *songs READ songs CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // What kind of failure the message describes, while the state is an error.
    Q_PROPERTY(orvelle::FailureKind::Kind failure READ failure NOTIFY stateChanged)

public:
    PlaylistCubit(PlaylistRepository &repository, QString playlistId, QObject *parent = nullptr);

    [[nodiscard]] const QString &playlistId() const { return _playlistId; }
    [[nodiscard]] QVariant playlistValue() const;
    [[nodiscard]] SongListModel *songs() const { return _songs; }
    [[nodiscard]] QString message() const { return state()->message(); }
    [[nodiscard]] FailureKind::Kind failure() const { return state()->failure(); }

    QCoro::Task<void> fetchPlaylistContents(QString playlistId);

    // For the page: starts without waiting; `done`, when a function, is called when it finished while
    // `context` (the asking item) still exists (see startFromQml).
    Q_INVOKABLE void requestFetchPlaylistContents(const QString &playlistId, QObject *context = nullptr,
                                                  const QJSValue &done = {});

private:
    PlaylistRepository &_repository;
    const QString _playlistId;
    SongListModel *_songs;
    // Only the newest fetch's answer is shown.
    quint64 _latestFetch = 0;
};

} // namespace orvelle
