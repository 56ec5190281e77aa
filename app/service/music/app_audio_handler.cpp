/*
 * Mirrors the player controller into the media session and passes the session's commands back.
 * State flows one way: each controller state goes through syncFromController, which publishes
 * queue, item, playback state and volume. Commands flow the other way and publish nothing
 * themselves; their effect shows up with the controller's next state. Relative seeks start from
 * the last published playback state, and a held seek repeats them on a timer.
 */
#include "app/service/music/app_audio_handler.h"

#include "app/service/music/music_player_controller.h"
#include "app/util/detach.h"

#include <algorithm>

namespace orvelle {

using platform::MediaAction;
using platform::MediaControl;
using platform::PlaybackState;
using platform::ProcessingState;
using std::chrono::milliseconds;

namespace {

// A held seek command repeats at this pace.
constexpr milliseconds continuousSeekPeriod{1000};

} // namespace

AppAudioHandler::AppAudioHandler(MusicPlayerController &controller,
                                 const platform::MediaSessionConfig &config, QObject *parent)
    : MediaSessionHandler(parent)
    , _controller(controller)
    , _fastForwardInterval(config.fastForwardInterval)
    , _rewindInterval(config.rewindInterval) {
    _seekRepeat.setInterval(continuousSeekPeriod);
    connect(&_seekRepeat, &QTimer::timeout, this, &AppAudioHandler::continuousSeekStep);

    // The controller delivers its states asynchronously and in order; the handler never unsubscribes.
    connect(&_controller, &MusicPlayerController::stateChanged, this,
            [this](const ControllerStatePtr &state) { syncFromController(*state); });
    // Publishes the present state at once, as the connection above only tells of later changes.
    syncFromController(*_controller.state());
}

AppAudioHandler::~AppAudioHandler() = default;

void AppAudioHandler::syncFromController(const ControllerState &state) {
    // The same list as last time unless the queue changed: not published again, as the media
    // session looks through every entry of a new one.
    const QList<platform::MediaItem> &items = state.queue();
    // Comparing the data pointer is enough because Qt lists share their data until changed, so no
    // entry is looked at. The flag forces the first publication, when an empty queue could pass
    // for the one already there.
    if (items.constData() != queue().constData() || items.size() != queue().size() || !_queuePublished) {
        publishQueue(items);
        _queuePublished = true;
    }
    if (state.mediaItem())
        publishMediaItem(*state.mediaItem());

    PlaybackState playback;
    playback.controls = {MediaControl::skipToPrevious(),
                         state.isPlaying() ? MediaControl::pause() : MediaControl::play(),
                         MediaControl::stop(), MediaControl::skipToNext()};
    playback.systemActions = {MediaAction::seek, MediaAction::seekForward, MediaAction::seekBackward};
    // These are places in the controls list above: previous, play or pause, and next, leaving out
    // stop at 2. Reordering the controls means changing them too.
    playback.androidCompactActionIndices = {0, 1, 3};
    playback.processingState = state.processingState();
    playback.playing = state.isPlaying();
    // Without a current entry the index stays unset, which queueIndexInside takes as a reason to
    // ignore skips.
    if (state.queueIndex() >= 0)
        playback.queueIndex = state.queueIndex();
    playback.repeatMode = state.repeatMode();
    playback.shuffleMode = state.shuffle() ? platform::ShuffleMode::all : platform::ShuffleMode::none;
    playback.previousRestarts = state.restarts();
    // The controller's position is only the last start or seek; while a song is loaded the engine's
    // live position is what the listener hears, paused or not.
    playback.updatePosition =
        state.processingState() == ProcessingState::ready ? _controller.currentPosition() : state.position();
    // Taken right after the position, so that the two describe the same moment.
    playback.updateTime = PlaybackState::Clock::now();
    if (state.mediaItem() && state.mediaItem()->hasDuration())
        playback.length = state.mediaItem()->duration;
    publishPlaybackState(std::move(playback));
    // Muting is shown as volume zero while the controller's state keeps the real volume for later.
    publishVolume(state.muted() ? 0.0 : state.volume());
}

QCoro::Task<void> AppAudioHandler::play() {
    return _controller.play();
}

QCoro::Task<void> AppAudioHandler::pause() {
    return _controller.pause();
}

QCoro::Task<void> AppAudioHandler::stop() {
    return _controller.stop();
}

QCoro::Task<void> AppAudioHandler::seek(milliseconds position) {
    return _controller.seek(position);
}

QCoro::Task<void> AppAudioHandler::skipToQueueItem(int index) {
    return _controller.jumpTo(index);
}

QCoro::Task<void> AppAudioHandler::addQueueItem(platform::MediaItem item) {
    return _controller.registerExternalQueueItem(std::move(item));
}

bool AppAudioHandler::queueIndexInside() const {
    const auto &index = playbackState().queueIndex;
    return index && *index >= 0 && *index < queue().size();
}

// As the player's buttons: the queue's end and the restart of a song are the controller's rules.
QCoro::Task<void> AppAudioHandler::skipToNext() {
    if (queueIndexInside())
        co_await _controller.next();
}

QCoro::Task<void> AppAudioHandler::skipToPrevious() {
    if (queueIndexInside())
        co_await _controller.previous();
}

milliseconds AppAudioHandler::itemDuration() const {
    return mediaItem() ? mediaItem()->durationOrZero() : milliseconds::zero();
}

QCoro::Task<void> AppAudioHandler::fastForward() {
    const milliseconds target = playbackState().currentPosition() + _fastForwardInterval;
    // A target past the end becomes the full length, and a seek to the full length makes the
    // controller complete the song.
    return seek(std::min(target, itemDuration()));
}

QCoro::Task<void> AppAudioHandler::rewind() {
    // Four seconds into a song, with an interval of ten, the target would be -6 s and is raised to
    // zero.
    const milliseconds target =
        std::max(playbackState().currentPosition() - _rewindInterval, milliseconds::zero());
    return seek(std::min(target, itemDuration()));
}

QCoro::Task<void> AppAudioHandler::seekForward(bool begin) {
    if (begin)
        startContinuousSeek(1);
    else
        stopContinuousSeek();
    co_return;
}

QCoro::Task<void> AppAudioHandler::seekBackward(bool begin) {
    if (begin)
        startContinuousSeek(-1);
    else
        stopContinuousSeek();
    co_return;
}

void AppAudioHandler::startContinuousSeek(int direction) {
    // Ends a hold in the other direction first, so that one timer and one direction are in force
    // at a time.
    stopContinuousSeek();
    // Without a known length there is no upper bound to clamp the steps to, so the hold is not
    // begun.
    if (!mediaItem() || !mediaItem()->hasDuration())
        return;
    _seekDirection = direction;
    _seekRepeat.start();
    // The first step comes at once; the timer brings the next a full period later.
    continuousSeekStep();
}

void AppAudioHandler::stopContinuousSeek() {
    _seekRepeat.stop();
    _seekDirection = 0;
}

void AppAudioHandler::continuousSeekStep() {
    // The playback state is read anew at each step, so a song changed during the hold is sought in
    // from its own position.
    const milliseconds step = _seekDirection > 0 ? _fastForwardInterval : -_rewindInterval;
    const milliseconds target =
        std::clamp(playbackState().currentPosition() + step, milliseconds::zero(), itemDuration());
    // A timer slot cannot wait for the seek, so the task is let run on its own.
    detach(seek(target));
}

QCoro::Task<void> AppAudioHandler::setVolume(double volume) {
    _controller.setVolume(volume);
    co_return;
}

QCoro::Task<void> AppAudioHandler::setShuffleMode(platform::ShuffleMode mode) {
    // The controller knows shuffle only as on or off, so any mode but none turns it on.
    _controller.setShuffle(mode != platform::ShuffleMode::none);
    co_return;
}

QCoro::Task<void> AppAudioHandler::setRepeatMode(platform::RepeatMode mode) {
    _controller.setRepeatMode(mode);
    co_return;
}

QCoro::Task<void> AppAudioHandler::onSessionDismissed() {
    return _controller.stop();
}

} // namespace orvelle
