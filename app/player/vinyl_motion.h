#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The record's angle and speed, advanced once per displayed frame. It speeds up smoothly when
// playback starts and coasts to a halt when it stops.
class VinylMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool spin READ spin WRITE setSpin NOTIFY spinChanged)
    // Turns, 0 ≤ rotation < 1.
    Q_PROPERTY(qreal rotation READ rotation NOTIFY rotationChanged)
    // Turns per second.
    Q_PROPERTY(qreal speed READ speed NOTIFY speedChanged)
    // Whether a frame can change anything: the ticker needs to run only then.
    Q_PROPERTY(bool moving READ isMoving NOTIFY movingChanged)

public:
    static constexpr double normalSpeed = 0.125;
    static constexpr double spinSpeed = 3.0;
    static constexpr double acceleration = 0.3;
    static constexpr double deceleration = 0.2;

    struct Step {
        double speed = 0;
        double rotation = 0;
    };

    // One frame of `dt` seconds.
    [[nodiscard]] static Step advance(Step from, double dt, bool playing, bool spin);

    explicit VinylMotion(QObject *parent = nullptr);

    [[nodiscard]] bool isPlaying() const { return _playing; }
    void setPlaying(bool playing);
    [[nodiscard]] bool spin() const { return _spin; }
    void setSpin(bool spin);
    [[nodiscard]] qreal rotation() const { return _step.rotation; }
    [[nodiscard]] qreal speed() const { return _step.speed; }
    [[nodiscard]] bool isMoving() const { return _playing || _step.speed > 0; }

    Q_INVOKABLE void tick(qreal dt);

Q_SIGNALS:
    void playingChanged();
    void spinChanged();
    void rotationChanged();
    void speedChanged();
    void movingChanged();

private:
    Step _step;
    bool _playing = false;
    bool _spin = false;
    // A record made while the song already plays turns at normal speed from its first frame.
    bool _started = false;
};

} // namespace orvelle
