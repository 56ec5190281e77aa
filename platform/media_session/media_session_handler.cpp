/*
 * Keeps the last published state, queue, item and volume, and supplies default commands that
 * complete at once without effect. A subclass overrides the commands it supports and calls the
 * publish methods, which store the value and then emit a signal; listeners take the new value from
 * the accessors. The default commands change none of the stored values, so the state moves when
 * the subclass publishes.
 */
#include "platform/media_session/media_session_handler.h"

namespace orvelle::platform {

MediaSessionHandler::MediaSessionHandler(QObject *parent)
    : QObject(parent) {}

MediaSessionHandler::~MediaSessionHandler() = default;

QCoro::Task<void> MediaSessionHandler::play() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::pause() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::stop() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::seek(std::chrono::milliseconds) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::skipToQueueItem(int) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::addQueueItem(MediaItem) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::skipToNext() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::skipToPrevious() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::fastForward() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::rewind() {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::seekForward(bool) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::seekBackward(bool) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::setShuffleMode(ShuffleMode) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::setRepeatMode(RepeatMode) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::setVolume(double) {
    co_return;
}
QCoro::Task<void> MediaSessionHandler::onSessionDismissed() {
    co_return;
}

QCoro::Task<void> MediaSessionHandler::click(MediaButton button) {
    switch (button) {
    case MediaButton::media:
        // Goes by the last published state: with playing true it calls pause(), and a second click
        // before the next publication calls pause() again. The calls are virtual, so a subclass's
        // overrides run.
        if (_playbackState.playing)
            co_await pause();
        else
            co_await play();
        break;
    case MediaButton::next:
        co_await skipToNext();
        break;
    case MediaButton::previous:
        co_await skipToPrevious();
        break;
    }
}

void MediaSessionHandler::publishPlaybackState(PlaybackState state) {
    _playbackState = std::move(state);
    Q_EMIT playbackStateChanged();
}

void MediaSessionHandler::publishQueue(QList<MediaItem> queue) {
    _queue = std::move(queue);
    Q_EMIT queueChanged();
}

void MediaSessionHandler::publishMediaItem(std::optional<MediaItem> item) {
    _mediaItem = std::move(item);
    Q_EMIT mediaItemChanged();
}

void MediaSessionHandler::publishVolume(double volume) {
    // Exact comparison: publishing 0.5 twice emits once, and a first 1.0 emits nothing because
    // _volume starts there.
    if (volume == _volume)
        return;
    _volume = volume;
    Q_EMIT volumeChanged();
}

} // namespace orvelle::platform
