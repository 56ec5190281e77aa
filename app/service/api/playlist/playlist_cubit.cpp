/*
 * Loads a playlist page in two steps: a kept copy is shown first if there is one, then the
 * repository's answer replaces it. Each step emits a state, and the handler connected in the
 * constructor copies that state's songs into the list model. A fetch that has been overtaken by a
 * newer one, or whose cubit is gone, ends silently.
 */
#include "app/service/api/playlist/playlist_cubit.h"

#include "app/service/api/playlist/playlist_repository.h"
#include "app/util/qml_bridge.h"

#include <QPointer>

namespace orvelle {

PlaylistCubit::PlaylistCubit(PlaylistRepository &repository, QString playlistId, QObject *parent)
    : StateHolder(std::make_shared<const PlaylistInitial>(), parent)
    , _repository(repository)
    , _playlistId(std::move(playlistId))
    , _songs(new SongListModel(this)) {
    // Connected first, so the rows are current when QML hears of the new state.
    connect(this, &StateHolderBase::stateChanged, this, [this] {
        // A loading state matches neither branch, so the old rows stay visible until new ones
        // arrive.
        if (const auto &playlist = state()->playlist())
            _songs->setSongs(playlist->songs);
        else if (kind() == PlaylistState::Kind::Error)
            _songs->setSongs({});
    });
}

QVariant PlaylistCubit::playlistValue() const {
    const auto &playlist = state()->playlist();
    return playlist ? QVariant::fromValue(*playlist) : QVariant();
}

QCoro::Task<void> PlaylistCubit::fetchPlaylistContents(QString playlistId) {
    QPointer<PlaylistCubit> self(this);
    // If a second fetch starts while the first waits, the first holds 1 and _latestFetch is 2, so
    // the first stops at its next check.
    const quint64 ticket = ++_latestFetch;
    emitState(std::make_shared<const PlaylistLoading>());
    std::optional<Playlist> kept = co_await _repository.keptPlaylistAtOnce(playlistId);
    // The cubit may be destroyed during the wait; self must be tested first, because reading
    // _latestFetch goes through this.
    if (!self || ticket != _latestFetch)
        co_return;
    const bool keptShown = kept.has_value();
    if (kept)
        emitState(std::make_shared<const PlaylistLoaded>(std::move(*kept)));
    std::optional<Result<Playlist>> outcome;
    try {
        outcome = co_await _repository.getPlaylistContents(std::move(playlistId), keptShown);
    } catch (const std::exception &e) {
        outcome = Result<Playlist>::err(QString::fromUtf8(e.what()));
    }
    if (!self || ticket != _latestFetch)
        co_return;
    // No answer at all: the kept contents stay.
    if (keptShown && outcome->isErr() && FailureKind::isWithoutAnswer(outcome->error().kind()))
        co_return;
    // A failure that did get an answer comes here even when kept contents are shown, and its error
    // state empties the rows.
    if (outcome->isOk())
        emitState(std::make_shared<const PlaylistLoaded>(outcome->takeValue()));
    else
        emitState(
            std::make_shared<const PlaylistError>(outcome->error().toString(), outcome->error().kind()));
}

void PlaylistCubit::requestFetchPlaylistContents(const QString &playlistId, QObject *context,
                                                 const QJSValue &done) {
    startFromQml(this, context, fetchPlaylistContents(playlistId), done);
}

} // namespace orvelle
