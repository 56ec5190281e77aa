/*
 * Mirrors the controller's state for the screens and passes their requests on to it. A state
 * announced by the controller is stored here first, then the queue model is brought in line with
 * it; the getters read that stored state. Requests go the other way: they call the controller and
 * change nothing here, so their effect shows once the controller announces a new state. The live
 * position takes a separate path, from the position holder that registers itself through
 * followPosition().
 */
#include "app/service/music/music_player_cubit.h"

#include "app/player/player_rules.h"
#include "app/service/music/position_cubit.h"
#include "app/util/detach.h"

namespace orvelle {

MusicPlayerCubit::MusicPlayerCubit(MusicPlayerController &controller, QObject *parent)
    : StateHolder<ControllerState>(controller.state(), parent)
    , _controller(controller) {
    connect(&_controller, &MusicPlayerController::stateChanged, this,
            [this](const ControllerStatePtr &state) {
                // The state goes in first because _syncQueue() takes the queue from state().
                emitState(state);
                _syncQueue();
            });
    // The connection brings only later states, so the queue of the initial one is copied here.
    _syncQueue();
}

void MusicPlayerCubit::_syncQueue() {
    const QList<platform::MediaItem> &queue = state()->queue();
    // Most states share the queue of the one before; a long queue is compared row by row only
    // when it is a new list.
    if (queue.constData() == _syncedQueue.constData() && queue.size() == _syncedQueue.size())
        return;
    // Sharing the data also makes a writer elsewhere detach to a new buffer, so a changed queue
    // cannot pass the pointer check above.
    _syncedQueue = queue;
    QList<Song> songs;
    songs.reserve(queue.size());
    for (const platform::MediaItem &item : queue) {
        // Only these four fields are filled; the rows of the queue model carry no song files.
        Song song;
        song.id = item.id;
        song.title = item.title;
        song.artist = item.artist;
        song.album = item.album;
        songs.append(std::move(song));
    }
    _queueModel.setSongs(songs);
}

void MusicPlayerCubit::requestPlayFromList(QObject *list, int row, const Song &song) {
    auto *model = qobject_cast<SongListModel *>(list);
    // The list may have changed since the row was shown, so the row must still hold the same song
    // id. Otherwise the song plays alone from its first file, and without files nothing happens.
    if (!model || row < 0 || row >= model->count() || model->at(row).id != song.id) {
        if (!song.songFiles.isEmpty())
            requestPlaySong(song, song.songFiles.first().id);
        return;
    }
    detach(_controller.playList(model->songs(), row));
}

void MusicPlayerCubit::requestPlayQueueIndex(int index) {
    detach(_controller.jumpTo(index));
}

void MusicPlayerCubit::requestPlayNext(const Song &song) {
    detach(_controller.playNext(song));
}

void MusicPlayerCubit::requestAddToQueue(const Song &song) {
    detach(_controller.addToQueue(song));
}

void MusicPlayerCubit::requestRemoveFromQueue(int index) {
    _controller.removeFromQueue(index);
}

QString MusicPlayerCubit::repeatMode() const {
    switch (state()->repeatMode()) {
    case platform::RepeatMode::one:
        return QStringLiteral("one");
    // A group repeat reads as "all"; setting "all" again gives RepeatMode::all, not group.
    case platform::RepeatMode::all:
    case platform::RepeatMode::group:
        return QStringLiteral("all");
    case platform::RepeatMode::none:
        break;
    }
    return QStringLiteral("off");
}

void MusicPlayerCubit::setRepeatMode(const QString &mode) {
    if (mode == QLatin1String("off"))
        _controller.setRepeatMode(platform::RepeatMode::none);
    else if (mode == QLatin1String("all"))
        _controller.setRepeatMode(platform::RepeatMode::all);
    else if (mode == QLatin1String("one"))
        _controller.setRepeatMode(platform::RepeatMode::one);
}

// Not a coroutine itself: it hands back the controller's task, with the arguments moved into the
// call.
QCoro::Task<void> MusicPlayerCubit::playSong(Song song, QString fileId) {
    return _controller.playSong(std::move(song), std::move(fileId));
}

QCoro::Task<void> MusicPlayerCubit::togglePlayPause() {
    return _controller.togglePlayPause();
}

QCoro::Task<void> MusicPlayerCubit::seek(std::chrono::milliseconds position) {
    return _controller.seek(position);
}

QCoro::Task<void> MusicPlayerCubit::previous() {
    return _controller.previous();
}

QCoro::Task<void> MusicPlayerCubit::next() {
    return _controller.next();
}

bool MusicPlayerCubit::isFileAvailableLocally(const RemoteFile &file) const {
    return _controller.isFileAvailableLocally(file);
}

void MusicPlayerCubit::requestPlaySong(const Song &song, const QString &fileId) {
    detach(playSong(song, fileId));
}

void MusicPlayerCubit::requestTogglePlayPause() {
    detach(togglePlayPause());
}

void MusicPlayerCubit::requestSeek(qint64 positionMs) {
    detach(seek(std::chrono::milliseconds(positionMs)));
}

void MusicPlayerCubit::requestPrevious() {
    detach(previous());
}

void MusicPlayerCubit::requestNext() {
    detach(next());
}

void MusicPlayerCubit::followPosition(PositionCubit &position) {
    // Drops the link to an earlier holder, so that only the latest one drives the signal; on the
    // first call there is nothing to drop.
    disconnect(_positionConnection);
    _position = &position;
    _positionConnection =
        connect(&position, &StateHolderBase::stateChanged, this, &MusicPlayerCubit::livePositionChanged);
    // Bindings made before the holder came have read 0 and need to read again.
    Q_EMIT livePositionChanged();
}

bool MusicPlayerCubit::spinRecord() const {
    return hasSong() && PlayerRules::isSpinSong(title());
}

bool MusicPlayerCubit::goldRecord() const {
    return hasSong() && PlayerRules::isGoldSong(title(), artist());
}

QString MusicPlayerCubit::durationText() const {
    return PlayerRules::formatDuration(std::chrono::milliseconds(durationMs()));
}

qint64 MusicPlayerCubit::livePositionMs() const {
    // The QPointer is null before a holder registers and again after that holder is destroyed;
    // both read as 0.
    return _position ? _position->positionMs() : 0;
}

QString MusicPlayerCubit::livePositionText() const {
    return PlayerRules::formatDuration(std::chrono::milliseconds(livePositionMs()));
}

QString MusicPlayerCubit::processingState() const {
    switch (state()->processingState()) {
    case platform::ProcessingState::idle:
        return QStringLiteral("idle");
    case platform::ProcessingState::loading:
        return QStringLiteral("loading");
    case platform::ProcessingState::buffering:
        return QStringLiteral("buffering");
    case platform::ProcessingState::ready:
        return QStringLiteral("ready");
    case platform::ProcessingState::completed:
        return QStringLiteral("completed");
    case platform::ProcessingState::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

} // namespace orvelle
