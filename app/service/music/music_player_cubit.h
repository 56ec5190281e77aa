#pragma once

#include "app/models/song_list_model.h"
#include "app/service/music/music_player_controller.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class PositionCubit;

// The player as the screens see it: always the controller's latest state, the operations the
// screens may ask for, and every value the player panel shows, ready to bind. A new player value
// for QML is one property here, notified by stateChanged.
//
// The texts are those of the song started from the screens (what the panel shows); the length,
// id and album come from the media item last started.
class MusicPlayerCubit : public ORVELLE_STATE_HOLDER(ControllerState), public QmlSingleton<MusicPlayerCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The song.
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY stateChanged)
    Q_PROPERTY(orvelle::Song currentSong READ currentSongOrEmpty NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY stateChanged)
    // The two songs that get a special record.
    Q_PROPERTY(bool spinRecord READ spinRecord NOTIFY stateChanged)
    Q_PROPERTY(bool goldRecord READ goldRecord NOTIFY stateChanged)

    // The media item.
    Q_PROPERTY(bool hasMediaItem READ hasMediaItem NOTIFY stateChanged)
    Q_PROPERTY(QString album READ album NOTIFY stateChanged)
    Q_PROPERTY(QString mediaId READ mediaId NOTIFY stateChanged)
    Q_PROPERTY(QUrl artUri READ artUri NOTIFY stateChanged)
    // Zero without a media item or without a length in the file.
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY stateChanged)
    Q_PROPERTY(int durationSeconds READ durationSeconds NOTIFY stateChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stateChanged)

    // Transport.
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stateChanged)
    Q_PROPERTY(QString processingState READ processingState NOTIFY stateChanged)
    // As last set by a start, a seek or a stop; the live position is below.
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY stateChanged)
    // The live position, from the position holder that follows this player. It has its own
    // signal, ten times a second while playing, so that nothing bound to the player's state is
    // evaluated again that often.
    Q_PROPERTY(int livePositionSeconds READ livePositionSeconds NOTIFY livePositionChanged)
    Q_PROPERTY(QString livePositionText READ livePositionText NOTIFY livePositionChanged)

    // The album's cover and its colours; no cover and the default colours until the art data
    // arrives, and when it cannot be had.
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY stateChanged)
    // The high-quality cover file; empty without one.
    Q_PROPERTY(QUrl coverUrl READ coverUrl NOTIFY stateChanged)
    Q_PROPERTY(QColor dominantColor READ dominantColor NOTIFY stateChanged)
    Q_PROPERTY(QColor contrastColor READ contrastColor NOTIFY stateChanged)
    Q_PROPERTY(QColor lightMutedColor READ lightMutedColor NOTIFY stateChanged)

    // The queue. Screens that show it get one list model property here, its rows made from the
    // state's queue and changed in place, as the song lists are; these two then come from it.
    Q_PROPERTY(int queueIndex READ queueIndex NOTIFY stateChanged)
    Q_PROPERTY(int queueLength READ queueLength NOTIFY stateChanged)
    // Whether previous and next do anything; both false with the one-song queue. Previous goes back
    // an entry or, with play-through on and more than three seconds played, starts the song again.
    // The rules are the controller state's (canGoPrevious, hasNext), so that they change there.
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY stateChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY stateChanged)

    // The user's volume, 0…1, saved; muting keeps it and moving it unmutes.
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY stateChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY stateChanged)
    // The queue's order and end: shuffled or not; repeat "off", "all" or "one".
    Q_PROPERTY(bool shuffle READ shuffle WRITE setShuffle NOTIFY stateChanged)
    Q_PROPERTY(QString repeatMode READ repeatMode WRITE setRepeatMode NOTIFY stateChanged)
    // The queue's songs in play order, changed in place as the queue changes.
    Q_PROPERTY(orvelle::SongListModel *queue READ queueModel CONSTANT)

public:
    explicit MusicPlayerCubit(MusicPlayerController &controller, QObject *parent = nullptr);

    [[nodiscard]] MusicPlayerController &controller() const { return _controller; }

    QCoro::Task<void> playSong(Song song, QString fileId);
    QCoro::Task<void> togglePlayPause();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> previous();
    QCoro::Task<void> next();
    [[nodiscard]] Q_INVOKABLE bool isFileAvailableLocally(const orvelle::RemoteFile &file) const;

    // For screens, which do not wait for the outcome; failures go to the log.
    Q_INVOKABLE void requestPlaySong(const orvelle::Song &song, const QString &fileId);
    // The song at `row` of a list of songs; with "Continue with the next song" on, the list becomes
    // the queue. Anything but a song list model plays the song alone.
    Q_INVOKABLE void requestPlayFromList(QObject *list, int row, const orvelle::Song &song);
    // Starts the queue entry at index.
    Q_INVOKABLE void requestPlayQueueIndex(int index);
    Q_INVOKABLE void requestPlayNext(const orvelle::Song &song);
    Q_INVOKABLE void requestAddToQueue(const orvelle::Song &song);
    Q_INVOKABLE void requestRemoveFromQueue(int index);
    Q_INVOKABLE void requestTogglePlayPause();
    Q_INVOKABLE void requestSeek(qint64 positionMs);
    // Do nothing while hasPrevious or hasNext is false.
    Q_INVOKABLE void requestPrevious();
    Q_INVOKABLE void requestNext();

    // Called by the position holder built on this player; the live position follows it from then.
    void followPosition(PositionCubit &position);

    [[nodiscard]] bool hasSong() const { return state()->currentSong().has_value(); }
    [[nodiscard]] Song currentSongOrEmpty() const { return state()->currentSong().value_or(Song()); }
    [[nodiscard]] QString title() const { return hasSong() ? state()->currentSong()->title : QString(); }
    [[nodiscard]] QString artist() const { return hasSong() ? state()->currentSong()->artist : QString(); }
    [[nodiscard]] bool spinRecord() const;
    [[nodiscard]] bool goldRecord() const;

    [[nodiscard]] bool hasMediaItem() const { return state()->mediaItem().has_value(); }
    [[nodiscard]] QString album() const { return hasMediaItem() ? state()->mediaItem()->album : QString(); }
    [[nodiscard]] QString mediaId() const { return hasMediaItem() ? state()->mediaItem()->id : QString(); }
    [[nodiscard]] QUrl artUri() const { return hasMediaItem() ? state()->mediaItem()->artUri : QUrl(); }
    [[nodiscard]] qint64 durationMs() const {
        return hasMediaItem() ? state()->mediaItem()->durationOrZero().count() : 0;
    }
    [[nodiscard]] int durationSeconds() const { return int(durationMs() / 1000); }
    [[nodiscard]] QString durationText() const;

    [[nodiscard]] bool isPlaying() const { return state()->isPlaying(); }
    [[nodiscard]] QString processingState() const;
    [[nodiscard]] qint64 positionMs() const { return state()->position().count(); }
    [[nodiscard]] qint64 livePositionMs() const;
    [[nodiscard]] int livePositionSeconds() const { return int(livePositionMs() / 1000); }
    [[nodiscard]] QString livePositionText() const;

    [[nodiscard]] const ArtworkData &artworkData() const { return state()->artworkData(); }
    [[nodiscard]] bool hasCover() const { return artworkData().hqFile().has_value(); }
    [[nodiscard]] QUrl coverUrl() const { return hasCover() ? artworkData().hqFileUrl() : QUrl(); }
    [[nodiscard]] QColor dominantColor() const { return artworkData().dominantColor(); }
    [[nodiscard]] QColor contrastColor() const { return artworkData().contrastColor(); }
    [[nodiscard]] QColor lightMutedColor() const { return artworkData().lightMutedColor(); }

    [[nodiscard]] int queueIndex() const { return state()->queueIndex(); }
    [[nodiscard]] int queueLength() const { return int(state()->queue().size()); }
    [[nodiscard]] bool hasPrevious() const { return state()->canGoPrevious(); }
    [[nodiscard]] bool hasNext() const { return state()->hasNext(); }

    [[nodiscard]] double volume() const { return state()->volume(); }
    [[nodiscard]] bool muted() const { return state()->muted(); }
    void setVolume(double volume) { _controller.setVolume(volume); }
    void setMuted(bool muted) { _controller.setMuted(muted); }
    [[nodiscard]] bool shuffle() const { return state()->shuffle(); }
    void setShuffle(bool shuffle) { _controller.setShuffle(shuffle); }
    [[nodiscard]] QString repeatMode() const;
    // Other texts are ignored.
    void setRepeatMode(const QString &mode);
    [[nodiscard]] SongListModel *queueModel() { return &_queueModel; }

Q_SIGNALS:
    void livePositionChanged();

private:
    void _syncQueue();

    MusicPlayerController &_controller;
    SongListModel _queueModel;
    // The queue the model was last made from, held so that its data is not reused.
    QList<platform::MediaItem> _syncedQueue;
    QPointer<PositionCubit> _position;
    QMetaObject::Connection _positionConnection;
};

} // namespace orvelle
