/*
 * Plays songs through the audio engine and keeps the queue, publishing each change as a fresh
 * immutable state. A start builds the entry, readies sound and session, loads the file and only
 * then commits voice, queue and state in _startEntry. As these steps suspend, each start takes a
 * number from _latestRequest and drops out once overtaken; _followerRequest does the same for the
 * next song prepared behind the current voice. Files not on disk are fetched through the
 * DownloadCubit while their entry waits as the current one. Unless dummy sound is on, attach must
 * come before init, which opens the session.
 */
#include "app/service/music/music_player_controller.h"

#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/music/saved_queue.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "app/util/detach.h"
#include "app/util/logging.h"
#include "platform/audio/audio_session.h"
#include "platform/discord/discord_rpc.h"
#include "platform/metadata/metadata_reader.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace orvelle {

namespace {

using namespace std::chrono_literals;

// A duck lowers the user's volume to this share of it.
constexpr double duckedShare = 0.1;
constexpr auto duckFade = 300ms;
// How soon a sound that ran out is noticed.
constexpr auto endCheckPeriod = 200ms;
// How long a start waits for a cover that is not on disk yet. Past it the default cover stands in
// and the real one replaces it when it arrives, so a slow server never holds up the sound.
constexpr auto coverWaitLimit = 1s;
// Each volume change restarts this wait, so dragging a slider ends in one write, half a second
// after its last move.
constexpr auto volumeSaveDelay = 500ms;
// While a song plays, the saved position is at most about this old if the program ends without
// warning.
constexpr auto positionSavePeriod = 10s;
// Past this much of a song, previous starts it again instead of going back.
constexpr auto restartThreshold = 3s;
const QString defaultCoverAsset = QStringLiteral(":/Orvelle/assets/default-cover.png");

// Keeps the cover's answer for a start that may have stopped waiting for it.
QCoro::Task<void> keepCoverAnswer(QCoro::Task<Result<QString>> answer,
                                  std::shared_ptr<detail::PendingArtwork> pending) {
    // The answer is stored before the signal, so whoever wakes up on it finds the file. The shared
    // pointer keeps the holder alive when the waiting side has already given up.
    pending->file = co_await std::move(answer);
    Q_EMIT pending->done();
}

// Copies the bundled cover next to the other files once; never rewrites an existing one.
QString writeDefaultCover(const QString &path) {
    // An empty text means success, here and at the end; any other is the message to log.
    if (QFileInfo::exists(path))
        return {};
    QFile asset(defaultCoverAsset);
    if (!asset.open(QIODevice::ReadOnly))
        return QStringLiteral("The default cover is missing from the application");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes beside the target and renames on commit. An interrupted write therefore
    // leaves no half cover, which the existence check above would accept from then on.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(asset.readAll()) < 0 || !out.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
    return {};
}

// Brings the outcome of reading the tags back from the worker thread as a value, so that the
// awaiting side can throw the failure again in its own thread. With neither field set, the file
// was read but gave no length.
struct DurationRead {
    std::optional<std::chrono::milliseconds> duration;
    std::optional<QString> error;
};

DurationRead readDuration(const RemoteFile &file) {
    DurationRead read;
    try {
        read.duration = file.getDuration();
    } catch (const platform::MetadataException &e) {
        read.error = e.message();
    }
    return read;
}

} // namespace

// ---- ControllerState ----

const std::shared_ptr<const ControllerState> &ControllerState::initial() {
    // One shared object for all users, built on first use; a state is not changed after it is
    // published, so sharing does no harm.
    static const auto state = std::make_shared<const ControllerState>();
    return state;
}

// Copies the whole state and overwrites the fields set in the changes. An unset field means
// unchanged, so a current song or media item can be replaced this way but not cleared.
std::shared_ptr<const ControllerState> ControllerState::copyWith(Changes changes) const {
    auto next = std::make_shared<ControllerState>(*this);
    if (changes.currentSong)
        next->_currentSong = std::move(changes.currentSong);
    if (changes.mediaItem)
        next->_mediaItem = std::move(changes.mediaItem);
    if (changes.queue)
        next->_queue = std::move(*changes.queue);
    if (changes.queueIndex)
        next->_queueIndex = *changes.queueIndex;
    if (changes.position)
        next->_position = *changes.position;
    if (changes.isPlaying)
        next->_isPlaying = *changes.isPlaying;
    if (changes.artworkData)
        next->_artworkData = *changes.artworkData;
    if (changes.processingState)
        next->_processingState = *changes.processingState;
    if (changes.volume)
        next->_volume = *changes.volume;
    if (changes.muted)
        next->_muted = *changes.muted;
    if (changes.shuffle)
        next->_shuffle = *changes.shuffle;
    if (changes.repeatMode)
        next->_repeatMode = *changes.repeatMode;
    if (changes.restarts)
        next->_restarts = *changes.restarts;
    return next;
}

// ---- MusicPlayerController ----

MusicPlayerController::MusicPlayerController() {
    // Lets the state pointer travel through queued signal connections, which need a registered
    // type.
    qRegisterMetaType<ControllerStatePtr>();
    _endWatch.setInterval(endCheckPeriod);
    connect(&_endWatch, &QTimer::timeout, this, &MusicPlayerController::_checkForEnd);
    _restartWatch.setSingleShot(true);
    // Qt's default coarse timer may be off by five percent, which is 150 ms in a wait of three
    // seconds. The precise one makes the mark appear close to the threshold.
    _restartWatch.setTimerType(Qt::PreciseTimer);
    connect(&_restartWatch, &QTimer::timeout, this, [this] {
        if (_restartsNow())
            _emitState(_state); // the same values; the new state takes the mark
        else
            _watchRestart();
    });
    _volumeSave.setSingleShot(true);
    _volumeSave.setInterval(volumeSaveDelay);
    connect(&_volumeSave, &QTimer::timeout, this, [this] { detach(_saveVolume()); });
    _queueSave.setSingleShot(true);
    // With no delay the save runs on the next turn of the event loop, so several state changes
    // within one turn cause one save.
    _queueSave.setInterval(0);
    connect(&_queueSave, &QTimer::timeout, this, [this] { detach(_saveQueue()); });
    _positionSave.setInterval(positionSavePeriod);
    connect(&_positionSave, &QTimer::timeout, this, [this] { detach(_saveQueue()); });
}

MusicPlayerController::~MusicPlayerController() = default;

MusicPlayerController &MusicPlayerController::instance() {
    static MusicPlayerController *controller = new MusicPlayerController(); // lives until the process ends
    return *controller;
}

// A separate player owned by the caller, sharing nothing with instance().
std::unique_ptr<MusicPlayerController> MusicPlayerController::createDetached() {
    return std::unique_ptr<MusicPlayerController>(new MusicPlayerController());
}

// May be called again with other objects. The voice is forgotten rather than stopped, since its
// handle only has a meaning in the engine that gave it out.
void MusicPlayerController::attach(platform::AudioEngine *engine,
                                   std::shared_ptr<platform::AudioSession> session,
                                   platform::DiscordRpc *discord) {
    if (_engine != engine) {
        _voice.reset(); // a handle of another engine means nothing here
        _endWatch.stop();
    }
    _engine = engine;
    // A new session has not been configured or listened to. Forgetting _session makes the next
    // _ensureSession do both, while the old one's interruptions no longer reach the player.
    if (_processSession != session) {
        if (_session)
            _session->disconnect(this);
        _session.reset();
        _processSession = std::move(session);
    }
    _discord = discord;
}

QCoro::Task<void> MusicPlayerController::init(ArtworkRepository &artworkRepository,
                                              SettingsRepository &settingsRepository) {
    _artworkRepository = &artworkRepository;
    // Without this a second init with the same repository would have its signal delivered twice.
    if (_settingsRepository)
        _settingsRepository->disconnect(this);
    _settingsRepository = &settingsRepository;
    connect(&settingsRepository, &SettingsRepository::continuousPlayChanged, this,
            &MusicPlayerController::_continuousPlayChanged);
    if (const double volume = settingsRepository.volume(); volume != _state->volume())
        _emitState(_state->copyWith({.volume = volume}));
    // Applied even when the state already had the saved volume, as the engine may not have been
    // given it yet.
    _applyVolume(0ms);
    QPointer<MusicPlayerController> self(this);
    // The queue comes back before the session is opened, so the last song can be shown without
    // waiting for the sound.
    if (continuousPlay()) {
        co_await _restoreQueue();
        if (!self)
            co_return;
    }
    if (!_silent())
        co_await _ensureSession();
}

QCoro::Task<void> MusicPlayerController::_restoreQueue() {
    struct Read {
        std::optional<SavedQueue> queue;
        std::optional<std::chrono::milliseconds> duration;
        QString error;
    };
    // Everything that touches the disk happens in the worker: reading, decoding, dropping songs
    // whose files are gone and reading the current song's length. It captures the path alone and
    // no member, so it can outlive the controller.
    QFuture<Read> reading = QtConcurrent::run([path = SavedQueue::path()] {
        Read read;
        QFile file(path);
        if (!file.exists())
            return read;
        if (!file.open(QIODevice::ReadOnly)) {
            read.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
            return read;
        }
        read.queue = SavedQueue::decode(file.readAll(), &read.error);
        if (!read.queue) {
            read.error =
                QStringLiteral("%1 is not a play queue (%2); it is left alone").arg(path, read.error);
            return read;
        }
        read.queue->dropMissing();
        if (read.queue->index >= 0) {
            // An exception leaves the length unset and the queue is still restored.
            try {
                read.duration = read.queue->songs[read.queue->index].songFiles.first().getDuration();
            } catch (const std::exception &) {
                // Played, the song tells its own failure.
            }
        }
        return read;
    });
    QPointer<MusicPlayerController> self(this);
    Read read = co_await reading;
    if (!self)
        co_return;
    if (!read.error.isEmpty())
        qCWarning(lcPlayer, "%s", qPrintable(read.error));
    // Something started meanwhile, or nothing to bring back.
    if (!read.queue || read.queue->index < 0 || _state->queueIndex() >= 0)
        co_return;
    const SavedQueue &saved = *read.queue;
    _queue.clear();
    // Where the saved list has no position for a song, its place in the saved queue serves as one.
    for (int i = 0; i < saved.songs.size(); ++i)
        _queue.append(_listEntry(saved.songs[i], saved.listPositions.value(i, i)));
    detail::QueueEntry &current = _queue[saved.index];
    current.mediaItem.duration = read.duration;
    // No voice exists yet, so the position has nowhere else to live. currentPosition answers with
    // it, and play() takes it out to seek there.
    _resumeAt = saved.position;
    _emitState(_state->copyWith({.currentSong = current.song,
                                 .mediaItem = current.mediaItem,
                                 .queue = _queueItems(),
                                 .queueIndex = saved.index,
                                 .position = saved.position,
                                 .isPlaying = false,
                                 .processingState = platform::ProcessingState::ready,
                                 .shuffle = saved.shuffle,
                                 .repeatMode = saved.repeatMode}));
    // Both run on their own, as each may wait for the server and init should not be held up by
    // them.
    detach(_applyArtwork(current.song->albumId));
    detach(_completeRestoredItem(saved.index));
}

QCoro::Task<void> MusicPlayerController::_completeRestoredItem(int index) {
    if (index < 0 || index >= _queue.size() || !_queue[index].song)
        co_return;
    // The ids are copied because the queue may be replaced while the cover is awaited, which would
    // leave a reference into it dangling.
    const QString songId = _queue[index].song->id;
    const QString albumId = _queue[index].song->albumId;
    QPointer<MusicPlayerController> self(this);
    QUrl cover;
    try {
        cover = co_await _coverUri(albumId);
    } catch (const std::exception &e) {
        if (self)
            qCWarning(lcPlayer, "Cannot show the restored song's cover: %s", e.what());
        co_return;
    }
    // Started, moved or replaced meanwhile: the start shows its own cover.
    if (!self || _voice || _state->queueIndex() != index || index >= _queue.size() ||
        _queue[index].mediaItem.id != songId || !_state->mediaItem() || _state->mediaItem()->id != songId)
        co_return;
    // The album's art data may have put the cover in already; the default never replaces it.
    if (!_state->mediaItem()->artUri.isEmpty())
        co_return;
    platform::MediaItem item = *_state->mediaItem();
    item.artUri = cover;
    // Entry and state both get the cover, since later states take their media item from the entry.
    _queue[index].mediaItem.artUri = cover;
    _emitState(_state->copyWith({.mediaItem = std::move(item), .queue = _queueItems()}));
}

QCoro::Task<void> MusicPlayerController::_saveQueue() {
    // One write at a time. Requests arriving during a write are folded into the flag, so three of
    // them cause one further round, which saves the state as it is by then.
    if (_queueWriting) {
        _queueWriteAgain = true;
        co_return;
    }
    QPointer<MusicPlayerController> self(this);
    _queueWriting = true;
    do {
        _queueWriteAgain = false;
        const int current = _state->queueIndex();
        // With no current song that has a file, nothing is written and the earlier file stays. It
        // must be a break: leaving the coroutine here would keep _queueWriting set and block all
        // later saves.
        if (current < 0 || current >= _queue.size() || !_queue[current].song ||
            _queue[current].song->songFiles.isEmpty())
            break;
        SavedQueue settings;
        settings.shuffle = _state->shuffle();
        settings.repeatMode = _state->repeatMode();
        // Asked of the engine rather than the state, whose position is only the last start or
        // seek.
        settings.position = currentPosition();
        // The entries are shared with the worker, which picks the songs out and encodes them with
        // the writing: a long queue is no work for the UI thread at every change.
        QFuture<QString> writing = QtConcurrent::run(
            [path = SavedQueue::path(), entries = _queue, current, saved = std::move(settings)]() mutable {
                for (int i = 0; i < entries.size(); ++i) {
                    const detail::QueueEntry &entry = entries[i];
                    if (!entry.song || entry.song->songFiles.isEmpty())
                        continue;
                    // Entries without a song or file are not saved, so the index is counted anew.
                    // With a song, an external item and the current song in the queue, current is
                    // 2 and the saved index 1.
                    if (i == current)
                        saved.index = int(saved.songs.size());
                    saved.songs.append(*entry.song);
                    saved.listPositions.append(entry.listPosition);
                }
                return SavedQueue::write(path, saved.encode());
            });
        const QString failure = co_await writing;
        // After the controller's end no member may be touched, not even the writing flag.
        if (!self)
            co_return;
        if (!failure.isEmpty())
            qCWarning(lcPlayer, "Cannot save the play queue: %s", qPrintable(failure));
    } while (_queueWriteAgain);
    _queueWriting = false;
}

// With dummy sound on, songs become current and playing in the state, but no engine or session is
// used. Before init there are no settings, and the answer is false.
bool MusicPlayerController::_silent() const {
    return _settingsRepository && _settingsRepository->dummySoundEnabled();
}

QString MusicPlayerController::defaultCoverPath() {
    return QDir::cleanPath(appSupportDirectory() + QStringLiteral("/default-cover.png"));
}

void MusicPlayerController::_emitState(ControllerStatePtr state) {
    // Stored first, because _restartsNow works out the position from the current state.
    _state = state;
    // The mark is derived here and nowhere else, so callers build their states without caring
    // about it. If it differs, the state is copied once more before anyone sees it.
    if (const bool restarts = _restartsNow(); restarts != state->restarts()) {
        state = state->copyWith({.restarts = restarts});
        _state = state;
    }
    _watchRestart();
    if (continuousPlay()) {
        _queueSave.start();
        if (!state->isPlaying())
            _positionSave.stop();
        else if (!_positionSave.isActive())
            _positionSave.start();
    }
    // Posted, so that receivers run after the emitting step and in emission order.
    QMetaObject::invokeMethod(
        this, [this, state = std::move(state)] { Q_EMIT stateChanged(state); }, Qt::QueuedConnection);
}

bool MusicPlayerController::_restartsNow() const {
    // Needs a voice, so a song brought back from the last run and not yet started does not count
    // as far in. Exactly three seconds is not past the threshold.
    return continuousPlay() && _voice && currentPosition() > restartThreshold;
}

void MusicPlayerController::_watchRestart() {
    // Each state replaces the old appointment, since a seek or pause makes its time wrong.
    _restartWatch.stop();
    if (_state->restarts() || !_state->isPlaying() || !_voice || !continuousPlay())
        return;
    // The sound heard trails the clock by the output's latency: a look too early looks again.
    constexpr auto lookAfter = 20ms;
    const auto left = restartThreshold - currentPosition();
    // At 1200 ms into the song, 1800 ms are left and the timer is set to 1820 ms. The floor keeps
    // the interval from turning negative if the threshold was passed a moment ago.
    _restartWatch.start(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left), 0ms) +
                        lookAfter);
}

// Builds a new list at each call, which AppAudioHandler takes for a changed queue. States that
// leave the queue out go on sharing the old list and are not published as one.
QList<platform::MediaItem> MusicPlayerController::_queueItems() const {
    QList<platform::MediaItem> items;
    items.reserve(_queue.size());
    for (const auto &entry : _queue)
        items.append(entry.mediaItem);
    return items;
}

// Connects the engine on the first start that needs it; afterwards it returns at once. It also
// returns quietly when the start was overtaken, so the caller has to check for that again.
QCoro::Task<void> MusicPlayerController::_connectSound(std::uint64_t request) {
    if (!_engine || _engine->isInitialized())
        co_return;
    QPointer<MusicPlayerController> self(this);
    QPointer<platform::AudioEngine> engine = _engine;
    // Kept beyond the handler, so that the player's life and the request can be checked before
    // anyone is told.
    QString failure;
    try {
        co_await engine->init();
    } catch (const platform::AudioEngineException &e) {
        failure = e.message();
    }
    // A start overtaken meanwhile drops out quietly; the newer one tells its own outcome.
    if (!self || failure.isEmpty() || _overtaken(request))
        co_return;
    Q_EMIT soundUnavailable(tr("Cannot play: the sound server (PulseAudio) cannot be reached"));
    throw PlayerException(failure);
}

// Configures the session on first need and hands out the same one afterwards. It counts as opened
// only once configure has succeeded, so after a failure the next caller tries again.
QCoro::Task<std::shared_ptr<platform::AudioSession>> MusicPlayerController::_ensureSession() {
    // Always a copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the member.
    std::shared_ptr<platform::AudioSession> kept = _session;
    if (kept)
        co_return kept;
    if (!_processSession)
        throw PlayerException(QStringLiteral("No audio session"));
    QPointer<MusicPlayerController> self(this);
    std::shared_ptr<platform::AudioSession> session = _processSession;
    co_await session->configure(platform::AudioSessionConfiguration::music());
    if (!self)
        co_return session;
    // Two callers may have waited for configure together. The first one back connects the
    // handlers, and the second finds them in place, so an interruption is not handled twice.
    if (!_session) {
        _handleInterruptions(*session);
        _session = session;
    }
    kept = _session;
    co_return kept;
}

void MusicPlayerController::_handleInterruptions(platform::AudioSession &session) {
    // The controller is the receiver in both connections, which is what lets attach cut them with
    // disconnect(this).
    connect(&session, &platform::AudioSession::becomingNoisy, this, [this] { detach(pause()); });
    // A duck lowers the sound while it lasts; any other interruption pauses, at its beginning and
    // at its end alike, and nothing resumes on its own.
    connect(&session, &platform::AudioSession::interruptionEvent, this,
            [this](bool begin, platform::AudioInterruptionType type) {
                if (type == platform::AudioInterruptionType::duck) {
                    _ducked = begin;
                    _applyVolume(duckFade);
                } else {
                    detach(pause());
                }
            });
}

// Works out what is heard from the wanted volume, mute and duck: 0.8 while ducked gives 0.08, and
// muted gives 0. The state's volume is left alone, so the end of a duck or a mute brings the old
// loudness back.
void MusicPlayerController::_applyVolume(std::chrono::milliseconds fade) {
    if (!_engine)
        return;
    double heard = _state->muted() ? 0.0 : _state->volume();
    if (_ducked)
        heard *= duckedShare;
    _engine->fadeGlobalVolume(heard, fade);
}

void MusicPlayerController::setVolume(double volume) {
    // NaN would pass through the clamp and compare unequal to everything, ending up in the state
    // and the settings.
    if (std::isnan(volume))
        return;
    volume = std::clamp(volume, 0.0, 1.0);
    // The same volume still goes on when muted, as setting it has to unmute.
    if (volume == _state->volume() && !_state->muted())
        return;
    // Moving the volume is wanting to hear it.
    _emitState(_state->copyWith({.volume = volume, .muted = false}));
    _applyVolume(0ms);
    _volumeSave.start();
}

// Mute changes the state and the engine but starts no save; the settings receive the volume alone.
void MusicPlayerController::setMuted(bool muted) {
    if (muted == _state->muted())
        return;
    _emitState(_state->copyWith({.muted = muted}));
    _applyVolume(0ms);
}

QCoro::Task<void> MusicPlayerController::_saveVolume() {
    if (!_settingsRepository)
        co_return;
    try {
        // Reads the volume when the delay is over, so the last of several quick changes is the one
        // written.
        co_await _settingsRepository->setVolume(_state->volume());
    } catch (const platform::PreferencesWriteError &e) {
        qCWarning(lcPlayer, "Cannot save the volume: %s", e.what());
    }
}

// Makes the song the whole queue. Failures to build or start it are thrown to the caller, before
// the state has changed.
QCoro::Task<void> MusicPlayerController::playSong(Song song, QString fileId) {
    if (song.songFiles.isEmpty())
        throw PlayerException(QStringLiteral("The song has no files"));
    QPointer<MusicPlayerController> self(this);
    // Taken before the first wait, so that the later of two quick taps wins even if its song is
    // built first.
    const std::uint64_t request = ++_latestRequest;
    detail::QueueEntry entry = co_await _buildQueueEntry(song, fileId);
    if (!self || _overtaken(request))
        co_return;
    // Handed along instead of being put in _queue here: if the start fails or is overtaken, the
    // old queue is still there.
    std::optional<QList<detail::QueueEntry>> single(std::in_place);
    single->append(entry);
    co_await _startEntry(entry, 0, request, std::move(single));
    if (!self || _overtaken(request))
        co_return;
    detach(_applyArtwork(song.albumId));
    if (continuousPlay())
        detach(_prepareFollower());
}

void MusicPlayerController::_continuousPlayChanged(bool enabled) {
    if (!enabled) {
        // Back to the one-song queue: the current song alone and nothing prepared or fetched to
        // follow it. A current song still downloading starts once it is there, as before.
        _dropFollower();
        _aheadPending = false;
        // A waiting entry still needs the end of its download, so the tracking stays. Otherwise it
        // is forgotten, and _aheadEnded ignores the end when it comes; the download itself is not
        // cancelled.
        if (!_waiting()) {
            _aheadFileId.clear();
            _aheadJoined = false;
        }
        const int index = _state->queueIndex();
        _positionSave.stop();
        if (index >= 0 && index < _queue.size() && _queue.size() > 1) {
            // A copy, because the next line replaces the list it comes from.
            const detail::QueueEntry current = _queue[index];
            _queue = {current};
            _queue[0].listPosition = 0;
            _emitState(_state->copyWith({.queue = _queueItems(), .queueIndex = 0}));
        } else {
            _emitState(_state); // previous no longer restarts
        }
        // Asked for directly, as _emitState schedules saves only while continuous play is on.
        detach(_saveQueue());
        return;
    }
    // The values are the same, but emitting them works out the restart mark again and schedules a
    // save.
    _emitState(_state);
    if (_voice)
        detach(_prepareFollower());
}

bool MusicPlayerController::continuousPlay() const {
    return _settingsRepository && _settingsRepository->continuousPlayEnabled();
}

// Makes an entry from the song's own data, without reading tags or asking for a cover, so long
// lists are cheap. It is marked incomplete, and _buildMediaItem fills in length and cover when it
// is started or prepared. The song must have at least one file.
detail::QueueEntry MusicPlayerController::_listEntry(const Song &song, int listPosition) {
    const RemoteFile &file = song.songFiles.first();
    platform::MediaItem item;
    item.id = song.id;
    item.title = song.title;
    item.album = song.album;
    item.artist = song.artist;
    item.playable = true;
    item.extras = QVariantMap{{QStringLiteral("songId"), song.id},
                              {QStringLiteral("fileId"), file.id},
                              {QStringLiteral("localPath"), file.localPath()}};
    return detail::QueueEntry{song, file, file.id, file.localPath(), std::move(item), listPosition, false};
}

QCoro::Task<void> MusicPlayerController::playList(QList<Song> songs, int index) {
    if (index < 0 || index >= songs.size())
        throw PlayerException(QStringLiteral("No such song in the list"));
    // A copy, used after several waits.
    const Song tapped = songs[index];
    if (tapped.songFiles.isEmpty())
        throw PlayerException(QStringLiteral("The song has no files"));
    if (!continuousPlay()) {
        co_await playSong(tapped, tapped.songFiles.first().id);
        co_return;
    }
    QPointer<MusicPlayerController> self(this);
    const std::uint64_t request = ++_latestRequest;
    // A new list: its files are tried afresh.
    _aheadFailed.clear();
    // Only the tapped song is built in full; a list of hundreds costs the tags of one file.
    detail::QueueEntry current = co_await _buildQueueEntry(tapped, tapped.songFiles.first().id);
    if (!self || _overtaken(request))
        co_return;
    QList<detail::QueueEntry> queue;
    int start = 0;
    // Songs without files are left out, so places are counted in the new queue and not in the
    // list. With A, a song without files, and B tapped at index 2, B gets start and list position
    // 1.
    for (int i = 0; i < songs.size(); ++i) {
        if (songs[i].songFiles.isEmpty())
            continue;
        if (i == index) {
            start = int(queue.size());
            current.listPosition = start;
            queue.append(current);
        } else {
            queue.append(_listEntry(songs[i], int(queue.size())));
        }
    }
    // The current song goes first and the others follow at random. Each keeps its list position,
    // from which setShuffle restores the order later.
    if (_state->shuffle()) {
        queue.removeAt(start);
        std::shuffle(queue.begin(), queue.end(), *QRandomGenerator::global());
        queue.prepend(current);
        start = 0;
    }
    std::optional<QList<detail::QueueEntry>> replacement(std::move(queue));
    co_await _startEntry(current, start, request, std::move(replacement));
    if (!self || _overtaken(request))
        co_return;
    detach(_applyArtwork(tapped.albumId));
    detach(_prepareFollower());
}

QCoro::Task<void> MusicPlayerController::_applyArtwork(QString albumId) {
    QPointer<MusicPlayerController> self(this);
    // Brings the album's art data into the state, or the empty art when there is none. It runs
    // beside the playback, so it has to check after each wait that what it belongs to is still
    // current.
    if (!_artworkRepository)
        co_return;
    Result<ArtworkData> result = co_await _artworkRepository->getArtworkData(albumId, ArtQuality::hq);
    if (!self)
        co_return;
    // A later song may be current by now; its own cover follows.
    if (!_state->currentSong() || _state->currentSong()->albumId != albumId)
        co_return;
    if (result.isOk()) {
        ControllerState::Changes changes{.artworkData = result.value()};
        // A start that did not wait for the download shows the default cover in the media
        // controls until now.
        if (result.value().hqFile())
            _replaceArtUri(albumId, result.value().hqFileUrl(), changes);
        _emitState(_state->copyWith(std::move(changes)));
        co_return;
    }
    // No usable cover (a file that could not be decoded is gone from the cache by now): the
    // default cover stands in, in the media controls too.
    ControllerState::Changes changes{.artworkData = ArtworkData::empty()};
    const std::optional<platform::MediaItem> &item = _state->mediaItem();
    // True when the item points at a local file that is no longer there, which the media controls
    // could not show.
    const bool itemShowsNoFile =
        item && item->artUri.isLocalFile() && !QFileInfo::exists(item->artUri.toLocalFile());
    // Already so (the next song of an album without a cover): no state that changes nothing.
    if (!itemShowsNoFile && _state->artworkData().isSameValue(ArtworkData::empty()))
        co_return;
    if (itemShowsNoFile) {
        // Remembered because another song may become current while the default cover is being
        // written.
        const QString song = _state->currentSong()->id;
        const QUrl fallback = co_await _getArtUriFromAsset();
        if (!self || !_state->currentSong() || _state->currentSong()->id != song || !_state->mediaItem())
            co_return;
        platform::MediaItem replaced = *_state->mediaItem();
        replaced.artUri = fallback;
        changes.mediaItem = std::move(replaced);
    }
    _emitState(_state->copyWith(std::move(changes)));
}

// Adds to the given changes instead of emitting, so art data, queue and item reach the listeners
// in one state. All queued songs of the album get the cover at once. A current song must be set,
// as _applyArtwork has checked.
void MusicPlayerController::_replaceArtUri(const QString &albumId, const QUrl &cover,
                                           ControllerState::Changes &changes) {
    bool queueChanged = false;
    for (detail::QueueEntry &entry : _queue) {
        if (entry.song && entry.song->albumId == albumId && entry.mediaItem.artUri != cover) {
            entry.mediaItem.artUri = cover;
            queueChanged = true;
        }
    }
    if (queueChanged)
        changes.queue = _queueItems();
    // Only the current song's own item: an entry registered by the media session keeps its art.
    const std::optional<platform::MediaItem> &item = _state->mediaItem();
    if (item && item->artUri != cover && item->id == _state->currentSong()->id) {
        platform::MediaItem replaced = *item;
        replaced.artUri = cover;
        changes.mediaItem = std::move(replaced);
    }
}

QCoro::Task<detail::QueueEntry> MusicPlayerController::_buildQueueEntry(Song song, QString fileId) {
    const RemoteFile file = song.songFiles.first();
    const QString localPath = file.localPath();
    platform::MediaItem item = co_await _buildMediaItem(song, file, localPath);
    co_return detail::QueueEntry{song, file, fileId, localPath, std::move(item)};
}

// Gathers cover and length for one song. It changes nothing in the player and throws rather than
// returning half an item, so a caller can give up at any point.
QCoro::Task<platform::MediaItem> MusicPlayerController::_buildMediaItem(Song song, RemoteFile file,
                                                                        QString localPath) {
    if (!_artworkRepository)
        throw PlayerException(QStringLiteral("The player is not initialised"));
    QPointer<MusicPlayerController> self(this);
    const QUrl artUri = co_await _coverUri(song.albumId);
    if (!self)
        throw PlayerException(QStringLiteral("The player is gone"));
    // Fails for a file that is not on disk; nothing has changed yet. The tags are read off the UI
    // thread, which goes on drawing meanwhile.
    QFuture<DurationRead> reading = QtConcurrent::run(&readDuration, file);
    const DurationRead read = co_await reading;
    if (!self)
        throw PlayerException(QStringLiteral("The player is gone"));
    if (read.error)
        throw platform::MetadataException(*read.error);
    // An unknown length becomes zero, which seek and _completeSong treat as unknown.
    const std::chrono::milliseconds duration = read.duration.value_or(0ms);

    platform::MediaItem item;
    item.id = song.id;
    item.title = song.title;
    item.album = song.album;
    item.artist = song.artist;
    item.duration = duration;
    item.artUri = artUri;
    item.playable = true;
    item.extras = QVariantMap{{QStringLiteral("songId"), song.id},
                              {QStringLiteral("fileId"), file.id},
                              {QStringLiteral("localPath"), localPath}};
    co_return item;
}

// Gives the cover's file if it arrives within the limit, and the default cover otherwise, whether
// the real one is late or failed.
QCoro::Task<QUrl> MusicPlayerController::_coverUri(QString albumId) {
    if (!_artworkRepository)
        throw PlayerException(QStringLiteral("The player is not initialised"));
    QPointer<MusicPlayerController> self(this);
    // A cover on disk answers at once; a download goes on after the wait, for the art data step.
    const auto cover = std::make_shared<detail::PendingArtwork>();
    detach(keepCoverAnswer(_artworkRepository->getArtworkFile(albumId, ArtQuality::hq), cover));
    // A cover from disk may have answered during the call above. Its signal is then already past,
    // and waiting for it would cost the full second.
    if (!cover->isDone())
        co_await qCoro(cover.get(), &detail::PendingArtwork::done, coverWaitLimit);
    if (!self)
        throw PlayerException(QStringLiteral("The player is gone"));
    if (cover->file && cover->file->isOk())
        co_return QUrl::fromLocalFile(cover->file->value());
    const QUrl fallback = co_await _getArtUriFromAsset();
    co_return fallback;
}

// Gives the path even when the file could not be written; that is only logged, as a missing cover
// should not stop a song.
QCoro::Task<QUrl> MusicPlayerController::_getArtUriFromAsset() {
    const QString path = defaultCoverPath();
    QFuture<QString> writing = QtConcurrent::run(&writeDefaultCover, path);
    const QString failure = co_await writing;
    if (!failure.isEmpty())
        qCWarning(lcPlayer, "%s", qPrintable(failure));
    co_return QUrl::fromLocalFile(path);
}

// The one place where a start takes effect. Everything before the sound plays may fail or be
// overtaken without touching the queue or the state. After each wait the controller, the engine
// where it is needed next, and the request are checked again. An unset replacement keeps the
// queue.
QCoro::Task<void> MusicPlayerController::_startEntry(detail::QueueEntry entry, int index,
                                                     std::uint64_t request,
                                                     std::optional<QList<detail::QueueEntry>> replacement) {
    // An item registered by the media session has no path of its own and may carry one in its
    // extras.
    QString path;
    if (entry.localPath)
        path = *entry.localPath;
    else if (entry.mediaItem.extras.contains(QStringLiteral("localPath")))
        path = entry.mediaItem.extras.value(QStringLiteral("localPath")).toString();
    if (path.isEmpty())
        co_return;

    QPointer<MusicPlayerController> self(this);
    if (!_silent()) {
        if (!_engine)
            throw PlayerException(QStringLiteral("No audio engine"));
        co_await _connectSound(request);
        if (!self || !_engine || _overtaken(request))
            co_return;
        std::shared_ptr<platform::AudioSession> session = co_await _ensureSession();
        if (!self || _overtaken(request))
            co_return;
        co_await session->setActive(true);
        if (!self || _overtaken(request) || !_engine)
            co_return;
        // The old sound goes on until here, so a failing connection or session does not cut it
        // off. It has to stop before the loading, because this disposes all sources of the engine
        // and would take the new one along.
        _stopHandleOnly();
        platform::AudioSource source = co_await _engine->loadFile(path);
        if (!self || !_engine)
            co_return;
        // The newer start may be playing already, so just this source is disposed of, not all of
        // them.
        if (_overtaken(request)) {
            _engine->disposeSource(source);
            co_return;
        }
        // An engine connected only now has not heard the volume yet.
        _applyVolume(0ms);
        _voice = _engine->play(source);
        _source = source;
        _endWatch.start();
    } else {
        // With dummy sound there is no voice and no watch for the end; the state alone says that
        // the song plays.
        _stopHandleOnly();
    }
    // A position restored from the last run belongs to the entry it was saved with. play() has
    // taken its copy out before coming here.
    _resumeAt.reset();
    if (replacement)
        _queue = std::move(*replacement);

    // A new song is playing, so a missing file may be told of again.
    _toldSkipped.clear();
    ControllerState::Changes changes = _currentChanges(entry, index, true, platform::ProcessingState::ready);
    changes.queue = _queueItems();
    _emitState(_state->copyWith(std::move(changes)));
    _publishPresence(entry);
}

// The fields that change whenever another entry becomes current; the position always starts at
// zero. An entry without a song leaves the field unset, and copyWith then keeps the former song.
ControllerState::Changes MusicPlayerController::_currentChanges(const detail::QueueEntry &entry, int index,
                                                                bool playing,
                                                                platform::ProcessingState processing) {
    ControllerState::Changes changes{.mediaItem = entry.mediaItem,
                                     .queueIndex = index,
                                     .position = 0ms,
                                     .isPlaying = playing,
                                     .processingState = processing};
    if (entry.song)
        changes.currentSong = entry.song;
    return changes;
}

// Tells Discord of the song, if it is connected, wanted in the settings and the entry has a song.
// Otherwise the activity shown there is left as it is.
void MusicPlayerController::_publishPresence(const detail::QueueEntry &entry) {
    if (!_discord || !_discord->isConnected() || !entry.song)
        return;
    if (_settingsRepository && !_settingsRepository->discordRPCEnabled())
        return;
    const Song &song = *entry.song;
    platform::DiscordActivity activity;
    activity.type = platform::DiscordActivity::Type::listening;
    activity.details = song.title;
    activity.startTimestamp = QDateTime::currentMSecsSinceEpoch();
    const qint64 duration = entry.file ? entry.mediaItem.durationOrZero().count() : 0;
    // Both ends are wall clock times in milliseconds: a song of 180000 ms ends three minutes after
    // its start.
    activity.endTimestamp = QDateTime::currentMSecsSinceEpoch() + duration;
    if (_artworkRepository)
        activity.largeImage = _artworkRepository->fullApiURL(song.albumId);
    activity.largeText = song.artist + QStringLiteral(" \u2013 ") + song.title;
    activity.buttons = {{QStringLiteral("\u266C Play on Orvelle"), QStringLiteral(ORVELLE_PROJECT_URL)}};
    _discord->setActivity(activity);
}

// Polled while a song plays. A handle the engine no longer knows means that the sound ran out;
// then the prepared follower takes over, the following entry is started, or the song is completed,
// in that order.
void MusicPlayerController::_checkForEnd() {
    // Nothing to watch, so the timer ends itself; play() and _startEntry set it going again.
    if (!_voice || !_engine || !_state->isPlaying()) {
        _endWatch.stop();
        return;
    }
    if (_engine->isValidVoiceHandle(*_voice))
        return;
    if (_follower && _engine->isValidVoiceHandle(*_follower)) {
        _promoteFollower();
        return;
    }
    // With continuous play off nothing follows, whatever the repeat mode is.
    const int following = continuousPlay() ? _followingIndex(_state->queueIndex()) : -1;
    if (following < 0) {
        _completeSong();
        return;
    }
    // No follower was ready in time (a song shorter than its successor's loading, or one whose
    // file is still coming): the next one starts as a tap would, or is waited for.
    _endWatch.stop();
    _advanceTo(following, true);
}

// Replaces the source of downloads; null only lets go of the old one. The two connections tell how
// fetches end: queueChanged for those in the download queue, stateChanged for single ones.
void MusicPlayerController::setDownloads(DownloadCubit *downloads) {
    if (_downloads)
        _downloads->disconnect(this);
    _downloads = downloads;
    if (!downloads)
        return;
    // Queued: the holder is still in the middle of its own change when it tells of it.
    connect(downloads, &DownloadCubit::queueChanged, this, &MusicPlayerController::_checkAhead,
            Qt::QueuedConnection);
    connect(
        downloads, &DownloadCubit::stateChanged, this,
        [this] {
            if (!_downloads || _downloads->kind() == DownloadState::Kind::Loading)
                return;
            // A download the person had started has come to its end. Whether it succeeded is
            // judged by the file being on disk.
            if (_aheadJoined) {
                _aheadJoined = false;
                _aheadEnded(_aheadFileId, _queuedFileOnDisk(_aheadFileId));
                return;
            }
            // The download the current entry waits for can start now that the one fetched
            // ahead has given way to it.
            if (_waiting() && _aheadFileId.isEmpty()) {
                const int index = _state->queueIndex();
                if (index >= 0 && index < _queue.size() && !_fetchAhead(index)) {
                    // _aheadEnded ignores files other than the tracked one, so the awaited file is
                    // entered first. It then counts as failed, and the player moves on to the next
                    // entry instead of waiting for ever.
                    _aheadFileId = _waitFileId;
                    _aheadEnded(_waitFileId, false);
                }
                return;
            }
            if (!_aheadPending)
                return;
            // An earlier preparation found another download in the way. Now that it is over, the
            // preparation is tried again.
            _aheadPending = false;
            if (_voice && continuousPlay())
                detach(_prepareFollower());
        },
        Qt::QueuedConnection);
}

// A file that failed once is not asked for again until playList clears the set. Without that, a
// queue of missing files would be requested over and over.
bool MusicPlayerController::_canFetch(const detail::QueueEntry &entry) const {
    return _downloads && entry.song && entry.file && entry.file->hasSafeFileName() &&
           !_aheadFailed.contains(entry.file->id);
}

bool MusicPlayerController::_fetching(const detail::QueueEntry &entry) const {
    return !_aheadFileId.isEmpty() && entry.file && entry.file->id == _aheadFileId;
}

// True means that the file is on its way and _aheadEnded will be told of the end. False means that
// it cannot be fetched, or not now because another download is running; _canFetch tells the two
// apart.
bool MusicPlayerController::_fetchAhead(int index) {
    if (index < 0 || index >= _queue.size())
        return false;
    const detail::QueueEntry &entry = _queue[index];
    if (_fetching(entry))
        return true;
    if (!_canFetch(entry))
        return false;
    if (_settingsRepository && _settingsRepository->downloadQueueEnabled()) {
        _aheadFileId = entry.file->id;
        // Marks which signal brings the end: _checkAhead watches the download queue for this file.
        _aheadViaQueue = true;
        _downloads->requestQueue(*entry.song);
        return true;
    }
    // One download at a time, as a tap on a tile keeps it: another file's is never joined, but
    // one the person started of this very file is waited for.
    if (_downloads->kind() == DownloadState::Kind::Loading) {
        if (_downloads->fileId() != entry.file->id)
            return false;
        _aheadFileId = entry.file->id;
        _aheadViaQueue = false;
        _aheadJoined = true;
        return true;
    }
    _aheadFileId = entry.file->id;
    _aheadViaQueue = false;
    _aheadJoined = false;
    // Not joined and not in the queue: _fetchSingle itself reports the end.
    detach(_fetchSingle(*entry.file));
    return true;
}

QCoro::Task<void> MusicPlayerController::_fetchSingle(RemoteFile file) {
    QPointer<MusicPlayerController> self(this);
    // The holder may be destroyed or exchanged by setDownloads during the download, so it is held
    // weakly and compared afterwards.
    QPointer<DownloadCubit> downloads = _downloads;
    const QString fileId = file.id;
    QCoro::Task<void> download = downloads->downloadAndPrepareFile(file);
    co_await std::move(download);
    // The holder gone (the program closing), its end is nobody's business.
    if (self && downloads && downloads == _downloads)
        _aheadEnded(fileId, file.isDownloaded());
}

void MusicPlayerController::_checkAhead() {
    if (_aheadFileId.isEmpty() || !_aheadViaQueue || !_downloads)
        return;
    const DownloadItem *item = _downloads->item(_aheadFileId);
    // Still queued or downloading, so there is nothing to report yet.
    if (item && item->status() != DownloadItem::Status::Failed)
        return;
    // Gone from the queue: on disk, or cancelled; or failed.
    _aheadEnded(_aheadFileId, item == nullptr && _queuedFileOnDisk(_aheadFileId));
}

// Cancels the file fetched ahead so that the entry the person went to can have the single
// download. It keeps away from downloads run by the queue or started by the person. The caller
// then waits, and the change of state after the cancelling starts the awaited fetch in
// setDownloads' handler. The index must lie inside the queue.
bool MusicPlayerController::_giveWayTo(int index) {
    if (!_downloads || _aheadFileId.isEmpty() || _aheadViaQueue || _aheadJoined ||
        !_canFetch(_queue[index]) || _downloads->kind() != DownloadState::Kind::Loading ||
        _downloads->fileId() != _aheadFileId)
        return false;
    for (const detail::QueueEntry &entry : std::as_const(_queue)) {
        if (entry.file && entry.file->id == _aheadFileId) {
            // Its end is no longer waited for, nor counted as a failure.
            _aheadFileId.clear();
            _downloads->cancelSingle(*entry.file);
            return true;
        }
    }
    return false;
}

// False also when the file's entry has left the queue meanwhile.
bool MusicPlayerController::_queuedFileOnDisk(const QString &fileId) const {
    for (const detail::QueueEntry &entry : _queue) {
        if (entry.file && entry.file->id == fileId)
            return entry.file->isDownloaded();
    }
    return false;
}

// The common end of all fetches. The id is taken by value because callers pass _aheadFileId
// itself, which is cleared below while the id is still needed.
void MusicPlayerController::_aheadEnded(QString fileId, bool ok) {
    if (fileId != _aheadFileId)
        return;
    _aheadFileId.clear();
    if (!ok)
        _aheadFailed.insert(fileId);
    if (_waiting() && _waitFileId == fileId) {
        const int index = _state->queueIndex();
        // Play and pause during the wait change only this flag, so it says whether to start the
        // entry or just show it.
        const bool playing = _state->isPlaying();
        _waitFileId.clear();
        if (index < 0 || index >= _queue.size())
            return;
        if (ok) {
            _advanceTo(index, playing);
            return;
        }
        _tellSkipped(_queue[index]);
        const int after = _followingIndex(index);
        // With repeat one the following entry is the failed one itself, and going on would try it
        // without end.
        if (after < 0 || after == index) {
            _completeSong();
            return;
        }
        _advanceTo(after, playing);
        return;
    }
    // The song playing now gets its follower, or passes over the one that failed.
    if (_voice && continuousPlay())
        detach(_prepareFollower());
}

// Goes to the first usable entry from the index on: one on disk is started or shown paused, one
// that can be fetched is waited for, others are skipped.
void MusicPlayerController::_advanceTo(int index, bool start) {
    const int size = int(_queue.size());
    // Each entry is tried at most once, which also ends the search under repeat all. With three
    // unusable entries and index 1 it tries 1, 2 and 0 and then completes.
    for (int tried = 0; index >= 0 && index < size && tried < size; ++tried) {
        const detail::QueueEntry &entry = _queue[index];
        if (_entryOnDisk(entry)) {
            if (start) {
                detach(playFromQueueIndex(index));
                return;
            }
            _stopHandleOnly();
            // Keeps a start still under way from replacing the entry shown here.
            ++_latestRequest;
            _emitState(
                _state->copyWith(_currentChanges(entry, index, false, platform::ProcessingState::ready)));
            return;
        }
        if (_fetchAhead(index)) {
            _waitFor(index, start);
            return;
        }
        // The follower's preparation may have told of it already, while the song played.
        if (!_toldSkipped.contains(entry.mediaItem.id))
            _tellSkipped(entry);
        const int after = _followingIndex(index);
        if (after == index)
            break;
        index = after;
    }
    // Nothing left to play: the player rests at the end of the song that ended.
    _completeSong();
}

void MusicPlayerController::_waitFor(int index, bool playing) {
    _stopHandleOnly();
    const detail::QueueEntry &entry = _queue[index];
    _waitFileId = entry.file ? entry.file->id : QString();
    // The new number silences starts made before the wait.
    _waitRequest = ++_latestRequest;
    _resumeAt.reset();
    // Shown as the current song, its sound still coming.
    _emitState(
        _state->copyWith(_currentChanges(entry, index, playing, platform::ProcessingState::buffering)));
}

// The entry that comes after a song's own end, or -1 for none. In a queue of three, index 2 leads
// to 0 under repeat all, to 2 under repeat one and to -1 otherwise.
int MusicPlayerController::_followingIndex(int from) const {
    if (from < 0 || from >= _queue.size())
        return -1;
    if (_state->repeatMode() == platform::RepeatMode::one)
        return from;
    if (from + 1 < _queue.size())
        return from + 1;
    return _state->repeatMode() == platform::RepeatMode::all ? 0 : -1;
}

bool MusicPlayerController::_entryOnDisk(const detail::QueueEntry &entry) const {
    // Entries registered by the media session have no file object, so their path is looked up
    // instead.
    if (entry.file)
        return entry.file->isDownloaded();
    const QString path =
        entry.localPath.value_or(entry.mediaItem.extras.value(QStringLiteral("localPath")).toString());
    return !path.isEmpty() && QFileInfo::exists(path);
}

void MusicPlayerController::_tellSkipped(const detail::QueueEntry &entry) {
    // Remembered so that _advanceTo does not tell of the same entry again when the song before it
    // ends.
    _toldSkipped.insert(entry.mediaItem.id);
    Q_EMIT songSkipped(tr("Skipped \"%1\": its file is not on this computer").arg(entry.mediaItem.title));
}

// Serves next, previous and jumps. The step, 1 or -1, is the direction in which unusable entries
// are passed over, so previous goes on looking backwards.
QCoro::Task<void> MusicPlayerController::_startPlayable(int index, int step) {
    if (!continuousPlay()) {
        co_await playFromQueueIndex(index);
        co_return;
    }
    const int size = int(_queue.size());
    const bool wraps = _state->repeatMode() == platform::RepeatMode::all;
    for (int tried = 0; tried < size && index >= 0 && index < size; ++tried) {
        if (_entryOnDisk(_queue[index])) {
            co_await playFromQueueIndex(index);
            co_return;
        }
        // Gone to as a tap would: current at once, started once its file is there.
        if (_fetchAhead(index) || _giveWayTo(index)) {
            _waitFor(index, true);
            co_return;
        }
        _tellSkipped(_queue[index]);
        index += step;
        // Adding the size first keeps the remainder from being negative: in a queue of four, -1
        // becomes 3 and 4 becomes 0. Without wrapping, an index outside ends the loop.
        if (wraps)
            index = (index + size) % size;
    }
    // Nothing left to play after a song's end: the player rests at the end of it.
    if (_voice && _engine && !_engine->isValidVoiceHandle(*_voice))
        _completeSong();
}

void MusicPlayerController::_dropFollower() {
    // Makes a preparation still waiting for tags or loading throw its result away. It counts up
    // even when no follower exists yet.
    ++_followerRequest;
    if (_follower && _engine) {
        _engine->stop(*_follower);
        if (_followerSource.isValid())
            _engine->disposeSource(_followerSource);
    }
    _follower.reset();
    _followerSource = {};
    _followerIndex = -1;
}

// Readies the song that follows, so that the engine can go over to it without waiting. It drops
// the previous follower first, so calling it again is how to react to any change of queue, mode or
// settings.
QCoro::Task<void> MusicPlayerController::_prepareFollower() {
    _dropFollower();
    if (!continuousPlay() || _silent() || !_voice || !_engine)
        co_return;
    // Read after _dropFollower has counted up, so this call is the latest until the next drop.
    const std::uint64_t request = _followerRequest;
    const platform::VoiceHandle lead = *_voice;
    _aheadPending = false;
    int target = _followingIndex(_state->queueIndex());
    for (int tried = 0; target >= 0 && tried < _queue.size(); ++tried) {
        if (_entryOnDisk(_queue[target]))
            break;
        // Prepared once its file is on disk.
        if (_fetchAhead(target))
            co_return;
        // The file could be fetched, but another download is running. The flag has the preparation
        // repeated when that one ends.
        if (_canFetch(_queue[target])) {
            _aheadPending = true;
            co_return;
        }
        _tellSkipped(_queue[target]);
        const int after = _followingIndex(target);
        // Under repeat one the following entry stays the same, so the search stops instead of
        // trying it again.
        target = after == target ? -1 : after;
    }
    if (target < 0 || target >= _queue.size() || !_entryOnDisk(_queue[target]))
        co_return;
    QPointer<MusicPlayerController> self(this);
    // A copy, because the queue may change during the waits below.
    detail::QueueEntry entry = _queue[target];
    if (!entry.itemComplete && entry.song && entry.file) {
        // A file whose tags cannot be read is left to its own start, which tells of it.
        try {
            entry.mediaItem =
                co_await _buildMediaItem(*entry.song, *entry.file, entry.localPath.value_or(QString()));
        } catch (const std::exception &e) {
            if (self && request == _followerRequest)
                qCWarning(lcPlayer, "Cannot prepare the next song: %s", e.what());
            co_return;
        }
        entry.itemComplete = true;
        if (!self || request != _followerRequest)
            co_return;
        // Written back so that a later start of this entry need not read its tags again. The check
        // above shows that no newer preparation has taken over.
        _queue[target] = entry;
    }
    // The engine goes with the application, which may have ended during the wait.
    if (!_engine)
        co_return;
    const QString path =
        entry.localPath.value_or(entry.mediaItem.extras.value(QStringLiteral("localPath")).toString());
    platform::AudioSource source;
    try {
        source = co_await _engine->loadFile(path);
    } catch (const platform::AudioEngineException &e) {
        if (self && request == _followerRequest)
            qCWarning(lcPlayer, "Cannot prepare the next song: %s", qPrintable(e.message()));
        co_return;
    }
    if (!self || !_engine)
        co_return;
    // The current song may have ended or changed during the loading, and then there is nothing to
    // follow. The source is let go, and _checkForEnd starts the next entry in the ordinary way.
    if (request != _followerRequest || _voice != lead || !_engine->isValidVoiceHandle(lead)) {
        _engine->disposeSource(source);
        co_return;
    }
    _followerSource = source;
    _followerIndex = target;
    _follower = _engine->playAfter(lead, source);
}

// The engine is already playing the follower; this brings the controller's own records and the
// state into line with it.
void MusicPlayerController::_promoteFollower() {
    const std::optional<QString> previousAlbum =
        _state->currentSong() ? std::optional(_state->currentSong()->albumId) : std::nullopt;
    // Disposes of the finished song's source by itself. _stopHandleOnly would dispose of all
    // sources and cut off the sound that has just begun.
    if (_engine && _source.isValid())
        _engine->disposeSource(_source);
    // The former follower is now the voice, so what was being prepared behind the old one no
    // longer fits.
    ++_followerRequest;
    _voice = _follower;
    _source = _followerSource;
    const int index = _followerIndex;
    _follower.reset();
    _followerSource = {};
    _followerIndex = -1;
    if (index < 0 || index >= _queue.size())
        return;
    _toldSkipped.clear();
    const detail::QueueEntry &entry = _queue[index];
    _emitState(_state->copyWith(_currentChanges(entry, index, true, platform::ProcessingState::ready)));
    _publishPresence(entry);
    _afterStart(previousAlbum);
}

void MusicPlayerController::_afterStart(std::optional<QString> previousAlbum) {
    // Nothing here is needed for the new song's first frame: its cover comes on the next turn of
    // the event loop and the following song's preparation on the one after, so that no single turn
    // of the UI thread carries the whole move. A start made meanwhile brings its own.
    const std::optional<platform::VoiceHandle> voice = _voice;
    QTimer::singleShot(0, this, [this, voice, previousAlbum] {
        if (_voice != voice)
            return;
        const std::optional<Song> &song = _state->currentSong();
        // For the next song of the same album, art already in the state is kept and not asked for
        // again.
        if (song && (!previousAlbum || *previousAlbum != song->albumId || !_state->artworkData().hqFile()))
            detach(_applyArtwork(song->albumId));
        QTimer::singleShot(0, this, [this, voice] {
            if (_voice == voice)
                detach(_prepareFollower());
        });
    });
}

void MusicPlayerController::_completeSong() {
    std::chrono::milliseconds end = _state->mediaItem() ? _state->mediaItem()->durationOrZero() : 0ms;
    if (end <= 0ms)
        end = currentPosition(); // length unknown: where the sound stopped
    // The sound is let go, so that play starts the entry again from the beginning.
    _stopHandleOnly();
    _emitState(_state->copyWith(
        {.position = end, .isPlaying = false, .processingState = platform::ProcessingState::completed}));
}

// Silences the engine without telling anyone: the caller emits the state that fits. The follower
// goes too, since it is tied to this voice.
void MusicPlayerController::_stopHandleOnly() {
    _endWatch.stop();
    _dropFollower();
    if (!_voice)
        return;
    if (_engine) {
        _engine->stop(*_voice);
        _engine->disposeAllSources();
    }
    _voice.reset();
    _source = {};
}

// Starts an entry already in the queue and leaves the rest of the queue as it is. An index outside
// does nothing.
QCoro::Task<void> MusicPlayerController::playFromQueueIndex(int index) {
    if (index < 0 || index >= _queue.size())
        co_return;
    const std::uint64_t request = ++_latestRequest;
    detail::QueueEntry entry = _queue[index];
    if (!entry.localPath && entry.file) {
        entry = entry.copyWith(entry.file->localPath());
        _queue[index] = entry;
    }
    QPointer<MusicPlayerController> self(this);
    if (!entry.itemComplete && entry.song && entry.file) {
        entry.mediaItem =
            co_await _buildMediaItem(*entry.song, *entry.file, entry.localPath.value_or(QString()));
        entry.itemComplete = true;
        if (!self || _overtaken(request))
            co_return;
        // The queue may have changed during the wait. The finished entry is put back only if the
        // same song still stands in its place.
        if (index < _queue.size() && _queue[index].mediaItem.id == entry.mediaItem.id)
            _queue[index] = entry;
    }
    // Taken before the start changes the state; _afterStart compares it to see whether new art is
    // needed.
    const std::optional<QString> previousAlbum =
        _state->currentSong() ? std::optional(_state->currentSong()->albumId) : std::nullopt;
    std::optional<QList<detail::QueueEntry>> keep;
    co_await _startEntry(entry, index, request, std::move(keep));
    if (!self || _overtaken(request) || !continuousPlay())
        co_return;
    _afterStart(previousAlbum);
}

QCoro::Task<void> MusicPlayerController::registerExternalQueueItem(platform::MediaItem item) {
    _queue.append(detail::QueueEntry{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(item),
                                     int(_queue.size())});
    _emitState(_state->copyWith({.queue = _queueItems()}));
    // The new entry stands last, so it can only matter as follower if none was found before.
    if (continuousPlay() && !_follower)
        detach(_prepareFollower());
    co_return;
}

QCoro::Task<void> MusicPlayerController::play() {
    if (_waiting()) {
        // The entry's file is still coming; the flag makes _aheadEnded start it on arrival.
        _emitState(_state->copyWith({.isPlaying = true}));
        co_return;
    }
    if (!_voice) {
        // Nothing loaded yet, stopped, or played to its end: the entry starts from the beginning,
        // or, brought back from the last run, where it was.
        if (_state->queueIndex() >= 0) {
            QPointer<MusicPlayerController> self(this);
            // Taken out before the start, because _startEntry clears it. So it serves one start,
            // and a later play begins at zero.
            const std::optional<std::chrono::milliseconds> resume = std::exchange(_resumeAt, std::nullopt);
            co_await playFromQueueIndex(_state->queueIndex());
            if (self && resume && *resume > 0ms && _voice)
                co_await seek(*resume);
        }
        co_return;
    }
    if (_engine)
        _engine->setPause(*_voice, false);
    // pause() stopped the watch, and without it the song's end would go unnoticed.
    _endWatch.start();
    _emitState(_state->copyWith({.isPlaying = true, .processingState = platform::ProcessingState::ready}));
}

QCoro::Task<void> MusicPlayerController::pause() {
    // Its file still coming, the entry waits without starting once it is there.
    if (_waiting()) {
        _emitState(_state->copyWith({.isPlaying = false}));
        co_return;
    }
    if (!_voice)
        co_return;
    if (_engine)
        _engine->setPause(*_voice, true);
    // A paused sound does not run out, so there is no end to look for.
    _endWatch.stop();
    _emitState(_state->copyWith({.isPlaying = false}));
}

QCoro::Task<void> MusicPlayerController::togglePlayPause() {
    if (_state->isPlaying())
        co_await pause();
    else
        co_await play();
}

QCoro::Task<void> MusicPlayerController::seek(std::chrono::milliseconds position) {
    // Works only on a sound that is loaded and alive; otherwise there is nothing to move, and the
    // position shown stays.
    if (!_voice || !_engine || !_engine->isValidVoiceHandle(*_voice))
        co_return;
    const std::chrono::milliseconds length =
        _state->mediaItem() ? _state->mediaItem()->durationOrZero() : 0ms;
    // In a song of 180 s, a seek to 180 s or beyond completes it. With an unknown length of zero
    // the position goes to the engine as it is.
    if (length > 0ms && position >= length) {
        _completeSong();
        co_return;
    }
    _engine->seek(*_voice, position);
    _emitState(_state->copyWith({.position = position}));
}

QCoro::Task<void> MusicPlayerController::next() {
    if (!_state->hasNext())
        co_return;
    const int index = _state->queueIndex() + 1;
    // Past the last entry it goes on with the first, if hasNext allowed the move at all.
    co_await _startPlayable(index < _queue.size() ? index : 0, 1);
}

QCoro::Task<void> MusicPlayerController::jumpTo(int index) {
    if (index < 0 || index >= _queue.size())
        co_return;
    co_await _startPlayable(index, 1);
}

// Uses the same test that sets the state's restart mark, so the button does what the media
// controls announce.
QCoro::Task<void> MusicPlayerController::previous() {
    if (_restartsNow()) {
        co_await seek(0ms);
        co_return;
    }
    if (_state->hasPrevious())
        co_await _startPlayable(_state->queueIndex() - 1, -1);
}

// Reorders the queue around the current song without touching its sound. Only what follows
// changes, hence the new preparation at the end.
void MusicPlayerController::setShuffle(bool shuffle) {
    if (shuffle == _state->shuffle())
        return;
    ControllerState::Changes changes{.shuffle = shuffle};
    const int index = _state->queueIndex();
    if (continuousPlay() && index >= 0 && index < _queue.size() && _queue.size() > 1) {
        const detail::QueueEntry current = _queue[index];
        int now = 0;
        if (shuffle) {
            _queue.removeAt(index);
            std::shuffle(_queue.begin(), _queue.end(), *QRandomGenerator::global());
            _queue.prepend(current);
        } else {
            std::stable_sort(_queue.begin(), _queue.end(),
                             [](const auto &a, const auto &b) { return a.listPosition < b.listPosition; });
            for (int i = 0; i < _queue.size(); ++i) {
                // Found by list position and not by song id, as the same song may stand in the
                // queue twice. From the list A B C D shuffled to C A D B with C playing, the order
                // returns and now is 2.
                if (_queue[i].listPosition == current.listPosition)
                    now = i;
            }
        }
        changes.queue = _queueItems();
        changes.queueIndex = now;
    }
    _emitState(_state->copyWith(std::move(changes)));
    if (continuousPlay())
        detach(_prepareFollower());
}

QCoro::Task<void> MusicPlayerController::playNext(Song song) {
    return _enqueue(std::move(song), true);
}

QCoro::Task<void> MusicPlayerController::addToQueue(Song song) {
    return _enqueue(std::move(song), false);
}

QCoro::Task<void> MusicPlayerController::_enqueue(Song song, bool rightAfter) {
    if (!continuousPlay() || song.songFiles.isEmpty())
        co_return;
    const int index = _state->queueIndex();
    // Nothing is current to put the song behind, so it is played at once as a list of one.
    if (index < 0 || index >= _queue.size()) {
        QList<Song> alone{song};
        co_await playList(std::move(alone), 0);
        co_return;
    }
    int place = 0;
    int at = int(_queue.size());
    if (rightAfter) {
        // Also next in the list's order, so that turning shuffle off keeps it after the current one.
        place = _queue[index].listPosition + 1;
        // Makes room in the list's order. If the current song has position 1 and the next one 2,
        // the new song gets 2 and the other moves to 3.
        for (detail::QueueEntry &entry : _queue) {
            if (entry.listPosition >= place)
                ++entry.listPosition;
        }
        at = index + 1;
    } else {
        for (const detail::QueueEntry &entry : _queue)
            place = std::max(place, entry.listPosition + 1);
    }
    _queue.insert(at, _listEntry(song, place));
    _emitState(_state->copyWith({.queue = _queueItems()}));
    // A song put further back leaves the follower as it is. Under repeat one the current song
    // follows itself, so even playNext changes nothing here.
    if (_followingIndex(index) == at)
        detach(_prepareFollower());
}

void MusicPlayerController::removeFromQueue(int index) {
    const int current = _state->queueIndex();
    if (index < 0 || index >= _queue.size())
        return;
    if (index == current) {
        _removeCurrent();
        return;
    }
    // Noted before the removal shifts the places. A negative index means that no follower is
    // ready; one may be in preparation with a place that is about to be wrong.
    const bool wasFollowing = index == _followerIndex || _followerIndex < 0;
    _queue.removeAt(index);
    // Removing an entry before the current one moves it up: current 3 becomes 2 when entry 1 goes.
    const int now = index < current ? current - 1 : current;
    _emitState(_state->copyWith({.queue = _queueItems(), .queueIndex = now}));
    // A follower behind the removed entry still has the right sound but the wrong index, which
    // _promoteFollower would use.
    if (wasFollowing || _followerIndex > index)
        detach(_prepareFollower());
}

void MusicPlayerController::_removeCurrent() {
    const int index = _state->queueIndex();
    // The one-song queue, and the only entry, keep their song.
    if (!continuousPlay() || _queue.size() < 2 || index < 0 || index >= _queue.size())
        return;
    const bool wraps = _state->repeatMode() == platform::RepeatMode::all;
    // The entry after it takes its place, and plays if it did; after the last one, the one
    // before it, paused.
    const bool playing = _state->isPlaying();
    _queue.removeAt(index);
    const bool hasAfter = index < _queue.size();
    // After the removal the following entry has the same index. Removing the last of three gives 0
    // under repeat all and 1 otherwise.
    const int to = hasAfter ? index : (wraps ? 0 : index - 1);
    _stopHandleOnly();
    _waitFileId.clear();
    _resumeAt.reset();
    ++_latestRequest;
    const detail::QueueEntry &entry = _queue[to];
    ControllerState::Changes changes = _currentChanges(entry, to, false, platform::ProcessingState::ready);
    changes.queue = _queueItems();
    // Told before _advanceTo, so that the state matches the shortened queue even if no entry can
    // be played and the song is completed there.
    _emitState(_state->copyWith(std::move(changes)));
    _advanceTo(to, playing && (hasAfter || wraps));
}

void MusicPlayerController::setRepeatMode(platform::RepeatMode mode) {
    // The queue has no groups to repeat, so this counts as repeating all of it.
    if (mode == platform::RepeatMode::group)
        mode = platform::RepeatMode::all;
    if (mode == _state->repeatMode())
        return;
    _emitState(_state->copyWith({.repeatMode = mode}));
    // What follows the current song depends on it.
    if (continuousPlay())
        detach(_prepareFollower());
}

QCoro::Task<void> MusicPlayerController::stop() {
    QPointer<MusicPlayerController> self(this);
    ++_latestRequest; // a start still on its way stays silent
    _stopHandleOnly();
    if (_session) {
        std::shared_ptr<platform::AudioSession> session = _session;
        co_await session->setActive(false);
        if (!self)
            co_return;
    }
    // The queue and its index are kept, so play() can start the entry again.
    _emitState(_state->copyWith({.queue = _queueItems(),
                                 .position = 0ms,
                                 .isPlaying = false,
                                 .processingState = platform::ProcessingState::idle}));
}

// The order of the checks matters. A completed song has no voice but should show its end, and a
// restored one has none but should show where it was. Only then does a missing voice mean zero;
// otherwise the engine tells the live position.
std::chrono::milliseconds MusicPlayerController::currentPosition() const {
    if (_state->processingState() == platform::ProcessingState::completed)
        return _state->position();
    if (!_voice && _resumeAt)
        return *_resumeAt;
    if (!_voice || !_engine)
        return 0ms;
    return std::chrono::duration_cast<std::chrono::milliseconds>(_engine->position(*_voice));
}

bool MusicPlayerController::isFileAvailableLocally(const RemoteFile &file) const {
    return file.isDownloaded();
}

} // namespace orvelle
