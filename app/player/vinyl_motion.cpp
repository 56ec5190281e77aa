/*
 * advance computes one frame purely from the previous step and its arguments; tick stores the
 * result and emits only for values that differ. setPlaying and setSpin change the inputs of the
 * next tick, except that the first setPlaying may also set the speed. Moving follows from playing
 * and speed, so setPlaying and tick each compare it before and after their change.
 */
#include "app/player/vinyl_motion.h"

#include <cmath>

namespace orvelle {

VinylMotion::Step VinylMotion::advance(Step from, double dt, bool playing, bool spin) {
    Step to = from;
    const double target = spin ? spinSpeed : normalSpeed;
    if (playing) {
        // At or above the target (a spin song gave way to another) the speed is kept.
        if (to.speed < target)
            to.speed = std::min(target, to.speed + acceleration * dt);
    } else if (to.speed > 0) {
        // Clamping at exactly zero is what lets isMoving() turn false. From 0.125 at 0.2 per
        // second the halt takes about 0.625 s.
        to.speed = std::max(0.0, to.speed - deceleration * dt);
    }
    if (to.speed > 0) {
        // Whole turns are dropped: 0.95 + 3.0 * 0.1 = 1.25 becomes 0.25.
        to.rotation = std::fmod(to.rotation + to.speed * dt, 1.0);
        if (to.rotation < 0)
            to.rotation += 1.0;
    }
    return to;
}

VinylMotion::VinylMotion(QObject *parent)
    : QObject(parent) {}

void VinylMotion::setPlaying(bool playing) {
    const bool wasMoving = isMoving();
    if (!_started) {
        // The first value comes with the record's creation.
        _started = true;
        // A first call with false uses up the head start too, so a later start accelerates from
        // rest.
        if (playing && _step.speed == 0) {
            _step.speed = normalSpeed;
            Q_EMIT speedChanged();
        }
    }
    if (playing != _playing) {
        _playing = playing;
        Q_EMIT playingChanged();
    }
    // Pausing a turning record leaves it moving; tick reports the halt once the speed reaches
    // zero.
    if (wasMoving != isMoving())
        Q_EMIT movingChanged();
}

void VinylMotion::setSpin(bool spin) {
    if (spin == _spin)
        return;
    _spin = spin;
    Q_EMIT spinChanged();
}

void VinylMotion::tick(qreal dt) {
    if (dt < 0)
        return;
    const bool wasMoving = isMoving();
    const Step next = advance(_step, dt, _playing, _spin);
    const bool speedChange = next.speed != _step.speed;
    const bool rotationChange = next.rotation != _step.rotation;
    // Stored before the signals, so handlers read speed and rotation of the same frame.
    _step = next;
    if (speedChange)
        Q_EMIT speedChanged();
    if (rotationChange)
        Q_EMIT rotationChanged();
    if (wasMoving != isMoving())
        Q_EMIT movingChanged();
}

} // namespace orvelle
