/*
 * Presents the player to QML as flat, read-only properties computed from one immutable state
 * snapshot. They share a single change signal, so each new snapshot refreshes all bindings
 * together and they can't disagree. Optional parts of the state are flattened into a flag plus a
 * harmless empty value. Operations come in two forms: tasks for C++ callers that await the
 * outcome, and invokable requests for QML.
 */
#pragma once

#include "app/service/music/music_player_controller.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The player as the screens see it: always the controller's latest state, and the operations the
// screens may ask for.
class MusicPlayerCubit : public ORVELLE_STATE_HOLDER(ControllerState), public QmlSingleton<MusicPlayerCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY stateChanged)
    Q_PROPERTY(orvelle::Song currentSong READ currentSongOrEmpty NOTIFY stateChanged)
    Q_PROPERTY(bool hasMediaItem READ hasMediaItem NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY stateChanged)
    Q_PROPERTY(QString album READ album NOTIFY stateChanged)
    Q_PROPERTY(QString mediaId READ mediaId NOTIFY stateChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY stateChanged)
    Q_PROPERTY(QUrl artUri READ artUri NOTIFY stateChanged)
    Q_PROPERTY(int queueIndex READ queueIndex NOTIFY stateChanged)
    Q_PROPERTY(int queueLength READ queueLength NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(QString processingState READ processingState NOTIFY stateChanged)
    Q_PROPERTY(orvelle::ArtworkData artworkData READ artworkData NOTIFY stateChanged)

public:
    // The controller is kept by reference, so it must outlive this object.
    explicit MusicPlayerCubit(MusicPlayerController &controller, QObject *parent = nullptr);

    [[nodiscard]] MusicPlayerController &controller() const { return _controller; }

    // Song and file id are taken by value and moved on into the controller's task, so that task
    // does not depend on the caller's variables while it is suspended.
    QCoro::Task<void> playSong(Song song, QString fileId);
    QCoro::Task<void> togglePlayPause();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    [[nodiscard]] Q_INVOKABLE bool isFileAvailableLocally(const orvelle::RemoteFile &file) const;

    // For screens, which do not wait for the outcome; failures go to the log.
    Q_INVOKABLE void requestPlaySong(const orvelle::Song &song, const QString &fileId);
    Q_INVOKABLE void requestTogglePlayPause();
    // QML passes plain milliseconds, which are wrapped without a range check here: 1500 becomes a
    // seek to 1.5 seconds.
    Q_INVOKABLE void requestSeek(qint64 positionMs);

    [[nodiscard]] bool hasSong() const { return state()->currentSong().has_value(); }
    // A default-constructed Song stands for "no song", because the property's type cannot express
    // absence; hasSong tells the two apart.
    [[nodiscard]] Song currentSongOrEmpty() const { return state()->currentSong().value_or(Song()); }
    [[nodiscard]] bool hasMediaItem() const { return state()->mediaItem().has_value(); }
    // The check must come first, since dereferencing an empty optional is undefined behaviour.
    // Without a media item this and the similar accessors below return empty values.
    [[nodiscard]] QString title() const { return hasMediaItem() ? state()->mediaItem()->title : QString(); }
    [[nodiscard]] QString artist() const { return hasMediaItem() ? state()->mediaItem()->artist : QString(); }
    [[nodiscard]] QString album() const { return hasMediaItem() ? state()->mediaItem()->album : QString(); }
    [[nodiscard]] QString mediaId() const { return hasMediaItem() ? state()->mediaItem()->id : QString(); }
    // Reads 0 without a media item, so a progress ratio has to guard against dividing by it.
    [[nodiscard]] qint64 durationMs() const {
        return hasMediaItem() ? state()->mediaItem()->durationOrZero().count() : 0;
    }
    [[nodiscard]] QUrl artUri() const { return hasMediaItem() ? state()->mediaItem()->artUri : QUrl(); }
    // Is -1 in the initial state, so test it before using it as an index into the queue.
    [[nodiscard]] int queueIndex() const { return state()->queueIndex(); }
    [[nodiscard]] int queueLength() const { return int(state()->queue().size()); }
    // The position stored in the snapshot, which does not advance during playback: a song started
    // from the beginning keeps reading 0 here until a later state changes it. PositionCubit
    // supplies the moving value.
    [[nodiscard]] qint64 positionMs() const { return state()->position().count(); }
    [[nodiscard]] bool isPlaying() const { return state()->isPlaying(); }
    [[nodiscard]] QString processingState() const;
    [[nodiscard]] ArtworkData artworkData() const { return state()->artworkData(); }

private:
    MusicPlayerController &_controller;
};

} // namespace orvelle
