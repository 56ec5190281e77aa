#pragma once

#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QMetaObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace orvelle {

class MusicPlayerController;
class MusicPlayerCubit;

// The play position for the seek bar, polled ten times a second while the player plays, so that
// nothing else is rebuilt that often. Positions compare by value: an unchanged one is not emitted.
// QML reads the position through the player it follows (MusicPlayerCubit's live position).
class PositionCubit : public StateHolderBase, public QmlSingleton<PositionCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY stateChanged)

public:
    static constexpr std::chrono::milliseconds pollPeriod{100};

    PositionCubit(MusicPlayerController &controller, MusicPlayerCubit &playerCubit,
                  QObject *parent = nullptr);

    [[nodiscard]] std::chrono::milliseconds state() const { return _position; }
    [[nodiscard]] qint64 positionMs() const { return _position.count(); }
    [[nodiscard]] bool isPolling() const { return _timer.isActive(); }

private:
    void onPlayerState();
    void emitPosition(std::chrono::milliseconds position);

    MusicPlayerController &_controller;
    MusicPlayerCubit &_playerCubit;
    QMetaObject::Connection _subscription;
    QTimer _timer;
    std::chrono::milliseconds _position{0};
    bool _emitted = false;
};

} // namespace orvelle
