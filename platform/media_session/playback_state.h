#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>
#include <set>

namespace orvelle::platform {

// What the session can be asked to do; controls and system actions are made of these.
enum class MediaAction {
    stop,
    pause,
    play,
    rewind,
    skipToPrevious,
    skipToNext,
    fastForward,
    setRating,
    seek,
    playPause,
    playFromMediaId,
    playFromSearch,
    skipToQueueItem,
    playFromUri,
    prepare,
    prepareFromMediaId,
    prepareFromSearch,
    prepareFromUri,
    setRepeatMode,
    unused1,
    unused2,
    setShuffleMode,
    seekBackward,
    seekForward,
};

enum class ProcessingState { idle, loading, buffering, ready, completed, error };
enum class RepeatMode { none, one, all, group };
enum class ShuffleMode { none, all, group };

// The buttons a media button press can mean.
enum class MediaButton { media, next, previous };

// A button shown in the system's media controls.
struct MediaControl {
    QString androidIcon;
    QString label;
    MediaAction action = MediaAction::play;

    static MediaControl skipToPrevious();
    static MediaControl pause();
    static MediaControl play();
    static MediaControl stop();
    static MediaControl skipToNext();

    friend bool operator==(const MediaControl &, const MediaControl &) = default;
};

// The player as the session publishes it. A new record is built for every change; the live position
// is derived from the update position and the time since the record was built.
struct PlaybackState {
    using Clock = std::chrono::steady_clock;

    QList<MediaControl> controls;
    std::set<MediaAction> systemActions;
    QList<int> androidCompactActionIndices;
    ProcessingState processingState = ProcessingState::idle;
    bool playing = false;
    std::chrono::milliseconds updatePosition{0};
    std::chrono::milliseconds bufferedPosition{0};
    double speed = 1.0;
    Clock::time_point updateTime = Clock::now();
    std::optional<int> queueIndex;
    RepeatMode repeatMode = RepeatMode::none;
    ShuffleMode shuffleMode = ShuffleMode::none;
    bool captioningEnabled = false;
    // The song's length when known: the derived position never counts past it (nothing may end a
    // song that makes no sound, so the count would otherwise run on).
    std::optional<std::chrono::milliseconds> length;
    // A skip to the previous item starts the current one again (enough of it was heard), so there is
    // something to skip back to even on the first item.
    bool previousRestarts = false;

    // Counts on from the update position only while playing and ready, within 0 and the length.
    [[nodiscard]] std::chrono::milliseconds positionAt(Clock::time_point now) const;
    [[nodiscard]] std::chrono::milliseconds currentPosition() const { return positionAt(Clock::now()); }

    [[nodiscard]] bool hasControl(MediaAction action) const;
};

} // namespace orvelle::platform

Q_DECLARE_METATYPE(orvelle::platform::PlaybackState)
