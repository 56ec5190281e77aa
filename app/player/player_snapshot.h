#pragma once

#include "app/service/music/music_player_cubit.h"
#include "app/service/music/position_cubit.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// What the player panel shows of the player's current state: the song's texts, the cover and its
// colours. It changes with the player's states only, never with the position.
class PlayerSnapshot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvelle::MusicPlayerCubit *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString artist READ artist NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    // The high-quality cover file; empty without one.
    Q_PROPERTY(QUrl coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY changed)
    Q_PROPERTY(QColor dominantColor READ dominantColor NOTIFY changed)
    Q_PROPERTY(QColor contrastColor READ contrastColor NOTIFY changed)
    Q_PROPERTY(QColor lightMutedColor READ lightMutedColor NOTIFY changed)
    // The song's length in whole seconds (zero without one) and as text.
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    // Player states taken in so far.
    Q_PROPERTY(int updates READ updates NOTIFY changed)

public:
    explicit PlayerSnapshot(QObject *parent = nullptr)
        : QObject(parent) {}

    [[nodiscard]] MusicPlayerCubit *player() const { return _player; }
    void setPlayer(MusicPlayerCubit *player);

    [[nodiscard]] bool hasSong() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString artist() const;
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] QUrl coverUrl() const;
    [[nodiscard]] bool hasCover() const { return artwork().hqFile().has_value(); }
    [[nodiscard]] int durationSeconds() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] QColor dominantColor() const { return artwork().dominantColor(); }
    [[nodiscard]] QColor contrastColor() const { return artwork().contrastColor(); }
    [[nodiscard]] QColor lightMutedColor() const { return artwork().lightMutedColor(); }
    [[nodiscard]] int updates() const { return _updates; }

Q_SIGNALS:
    void playerChanged();
    void changed();

private:
    [[nodiscard]] const ArtworkData &artwork() const;

    QPointer<MusicPlayerCubit> _player;
    QMetaObject::Connection _connection;
    int _updates = 0;
};

// The play position for the seek bar: it follows the position holder alone.
class PositionSnapshot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvelle::PositionCubit *position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit PositionSnapshot(QObject *parent = nullptr)
        : QObject(parent) {}

    [[nodiscard]] PositionCubit *position() const { return _position; }
    void setPosition(PositionCubit *position);
    [[nodiscard]] int seconds() const;
    [[nodiscard]] QString text() const;

Q_SIGNALS:
    void positionChanged();
    void changed();

private:
    QPointer<PositionCubit> _position;
    QMetaObject::Connection _connection;
};

} // namespace orvelle
