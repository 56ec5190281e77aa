/*
 * Both classes here adapt a state holder for QML bindings: the setter swaps the source and moves
 * the single stateChanged connection to it, and the derived getters read the source afresh on each
 * call instead of keeping copies. One changed signal covers all the derived values, so a single
 * new state makes their bindings read again. Without a source these getters fall back to empty
 * text, false, zero or the empty artwork.
 */
#include "app/player/player_snapshot.h"

#include "app/player/player_rules.h"

namespace orvelle {

void PlayerSnapshot::setPlayer(MusicPlayerCubit *player) {
    if (player == _player)
        return;
    // The old player is cut off before the pointer moves; otherwise its later states would still
    // raise _updates and emit changed.
    disconnect(_connection);
    _player = player;
    if (_player) {
        _connection = connect(_player, &StateHolderBase::stateChanged, this, [this] {
            ++_updates;
            Q_EMIT changed();
        });
    }
    Q_EMIT playerChanged();
    // Emitted for a null player too, so bindings drop the former song's values. _updates stays as
    // it is, since it counts states and not swaps.
    Q_EMIT changed();
}

bool PlayerSnapshot::hasSong() const {
    return _player && _player->state()->currentSong().has_value();
}

QString PlayerSnapshot::title() const {
    // hasSong() also covers a null player, so both dereferences are reached only with a song
    // present.
    return hasSong() ? _player->state()->currentSong()->title : QString();
}

QString PlayerSnapshot::artist() const {
    return hasSong() ? _player->state()->currentSong()->artist : QString();
}

bool PlayerSnapshot::isPlaying() const {
    return _player && _player->state()->isPlaying();
}

QUrl PlayerSnapshot::coverUrl() const {
    return artwork().hqFile() ? artwork().hqFileUrl() : QUrl();
}

int PlayerSnapshot::durationSeconds() const {
    // Integer division drops the remainder: 61999 ms gives 61.
    return _player ? int(_player->durationMs() / 1000) : 0;
}

QString PlayerSnapshot::durationText() const {
    return PlayerRules::formatDuration(std::chrono::milliseconds(_player ? _player->durationMs() : 0));
}

const ArtworkData &PlayerSnapshot::artwork() const {
    return _player ? _player->state()->artworkData() : ArtworkData::empty();
}

void PositionSnapshot::setPosition(PositionCubit *position) {
    if (position == _position)
        return;
    disconnect(_connection);
    _position = position;
    if (_position)
        _connection = connect(_position, &StateHolderBase::stateChanged, this, &PositionSnapshot::changed);
    Q_EMIT positionChanged();
    Q_EMIT changed();
}

int PositionSnapshot::seconds() const {
    return _position ? int(_position->positionMs() / 1000) : 0;
}

QString PositionSnapshot::text() const {
    return PlayerRules::formatDuration(_position ? _position->state() : std::chrono::milliseconds(0));
}

} // namespace orvelle
