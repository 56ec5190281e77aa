/*
 * Declares the two-way link between MusicPlayerController and the media session. The overrides are
 * the commands coming in, and syncFromController is the one way state goes out. The small private
 * state serves the repeating seek and the first publication of the queue.
 */
#pragma once

#include "platform/media_session/media_session_config.h"
#include "platform/media_session/media_session_handler.h"

#include <QTimer>

#include <chrono>
#include <memory>

namespace orvelle {

class MusicPlayerController;
class ControllerState;

// The player as the operating system's media controls see it: republishes every controller state
// in the media session's terms and turns the system's commands into controller calls.
class AppAudioHandler : public platform::MediaSessionHandler {
    Q_OBJECT

public:
    // The controller is kept by reference and must outlive the handler. Of the config, the two
    // seek intervals are copied.
    AppAudioHandler(MusicPlayerController &controller, const platform::MediaSessionConfig &config,
                    QObject *parent = nullptr);
    ~AppAudioHandler() override;

    [[nodiscard]] MusicPlayerController &controller() const { return _controller; }

    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(std::chrono::milliseconds position) override;
    QCoro::Task<void> skipToQueueItem(int index) override;
    QCoro::Task<void> addQueueItem(platform::MediaItem item) override;
    QCoro::Task<void> skipToNext() override;
    QCoro::Task<void> skipToPrevious() override;
    QCoro::Task<void> fastForward() override;
    QCoro::Task<void> rewind() override;
    QCoro::Task<void> seekForward(bool begin) override;
    QCoro::Task<void> seekBackward(bool begin) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setShuffleMode(platform::ShuffleMode mode) override;
    QCoro::Task<void> setRepeatMode(platform::RepeatMode mode) override;
    QCoro::Task<void> onSessionDismissed() override;

    // Whether a held seek command is repeating.
    [[nodiscard]] bool isSeekingContinuously() const { return _seekRepeat.isActive(); }

private:
    void syncFromController(const ControllerState &state);
    // Zero when there is no item or its length is unknown.
    [[nodiscard]] std::chrono::milliseconds itemDuration() const;
    // Looks at the published playback state and queue, not at the controller.
    [[nodiscard]] bool queueIndexInside() const;
    // A positive direction steps forward by the fast forward interval, a negative one back by the
    // rewind interval.
    void startContinuousSeek(int direction);
    void stopContinuousSeek();
    void continuousSeekStep();

    MusicPlayerController &_controller;
    std::chrono::milliseconds _fastForwardInterval;
    std::chrono::milliseconds _rewindInterval;
    QTimer _seekRepeat;
    // 1 or -1 during a hold, 0 otherwise.
    int _seekDirection = 0;
    // Set once and never cleared, since it only matters for the first sync.
    bool _queuePublished = false;
};

} // namespace orvelle
