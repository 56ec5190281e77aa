#include "app/service/music/position_cubit.h"

#include "app/service/music/music_player_controller.h"
#include "app/service/music/music_player_cubit.h"

namespace orvelle {

PositionCubit::PositionCubit(MusicPlayerController &controller, MusicPlayerCubit &playerCubit,
                             QObject *parent)
    : StateHolderBase(parent)
    , _controller(controller)
    , _playerCubit(playerCubit) {
    // A queue brought back from the last run rests where it was; that is the position until a
    // state says otherwise.
    if (!controller.state()->isPlaying())
        _position = controller.currentPosition();
    _timer.setInterval(pollPeriod);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, [this] { emitPosition(_controller.currentPosition()); });
    // Only states delivered from now on are looked at; the one current at construction is not.
    _subscription =
        connect(&_playerCubit, &MusicPlayerCubit::stateChanged, this, &PositionCubit::onPlayerState);
    connect(this, &StateHolderBase::closedChanged, this, [this] {
        _timer.stop();
        disconnect(_subscription);
    });
    _playerCubit.followPosition(*this);
}

void PositionCubit::onPlayerState() {
    if (_closed)
        return;
    if (_playerCubit.state()->isPlaying()) {
        // Every playing state restarts the period.
        _timer.start();
    } else {
        _timer.stop();
        // No further tick will come, so this reading shows where a pause, a stop or a seek made
        // while paused left the position.
        emitPosition(_controller.currentPosition());
    }
}

void PositionCubit::emitPosition(std::chrono::milliseconds position) {
    if (_closed)
        return;
    // The flag lets the first reading through even when it is 0 and so equals the initial
    // _position. After that, 1200 following 1200 is dropped.
    if (_emitted && position == _position)
        return;
    _position = position;
    _emitted = true;
    Q_EMIT stateChanged();
}

} // namespace orvelle
