#pragma once

#include "platform/media_session/media_item.h"
#include "platform/media_session/playback_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

namespace orvelle::platform {

// The program's side of the media session: it publishes what the system shows (playback state,
// queue, current item) and receives the system's commands. Every command does nothing unless a
// subclass gives it a meaning, except the media button, which maps onto the transport commands.
class MediaSessionHandler : public QObject {
    Q_OBJECT

public:
    explicit MediaSessionHandler(QObject *parent = nullptr);
    ~MediaSessionHandler() override;

    [[nodiscard]] const PlaybackState &playbackState() const { return _playbackState; }
    [[nodiscard]] const QList<MediaItem> &queue() const { return _queue; }
    [[nodiscard]] const std::optional<MediaItem> &mediaItem() const { return _mediaItem; }
    // What the program's volume is, 0…1, as heard (zero while muted).
    [[nodiscard]] double volume() const { return _volume; }

    virtual QCoro::Task<void> play();
    virtual QCoro::Task<void> pause();
    virtual QCoro::Task<void> stop();
    virtual QCoro::Task<void> seek(std::chrono::milliseconds position);
    virtual QCoro::Task<void> skipToQueueItem(int index);
    virtual QCoro::Task<void> addQueueItem(MediaItem item);
    virtual QCoro::Task<void> skipToNext();
    virtual QCoro::Task<void> skipToPrevious();
    virtual QCoro::Task<void> fastForward();
    virtual QCoro::Task<void> rewind();
    // Continuous seeking: begin is true while the system holds the command, false when released.
    virtual QCoro::Task<void> seekForward(bool begin);
    virtual QCoro::Task<void> seekBackward(bool begin);
    // Play/pause toggles on the published state; next and previous skip.
    virtual QCoro::Task<void> click(MediaButton button);
    // The system asks for this volume, 0…1.
    virtual QCoro::Task<void> setVolume(double volume);
    virtual QCoro::Task<void> setShuffleMode(ShuffleMode mode);
    virtual QCoro::Task<void> setRepeatMode(RepeatMode mode);
    // The system took the session's controls away (the user dismissed them).
    virtual QCoro::Task<void> onSessionDismissed();

Q_SIGNALS:
    void playbackStateChanged();
    void queueChanged();
    void mediaItemChanged();
    void volumeChanged();

protected:
    // Each publication is a new value for the system, also when it equals the last one.
    void publishPlaybackState(PlaybackState state);
    void publishQueue(QList<MediaItem> queue);
    void publishMediaItem(std::optional<MediaItem> item);
    // Only a change is announced.
    void publishVolume(double volume);

private:
    PlaybackState _playbackState;
    QList<MediaItem> _queue;
    std::optional<MediaItem> _mediaItem;
    double _volume = 1.0;
};

} // namespace orvelle::platform
