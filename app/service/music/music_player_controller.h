#pragma once

#include "app/model/remote_file.h"
#include "app/model/song.h"
#include "app/service/api/artwork/artwork_data.h"
#include "platform/audio/audio_engine.h"
#include "platform/media_session/media_item.h"
#include "platform/media_session/playback_state.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvelle {

namespace platform {
class AudioSession;
class DiscordRpc;
} // namespace platform

class ArtworkRepository;
class DownloadCubit;
class SettingsRepository;

class PlayerException : public std::runtime_error {
public:
    explicit PlayerException(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// The player's immutable snapshot. No equality of its own: every emission is a change.
class ControllerState {
public:
    // Every field optional: what is not given keeps the current value.
    struct Changes {
        std::optional<Song> currentSong{};
        std::optional<platform::MediaItem> mediaItem{};
        std::optional<QList<platform::MediaItem>> queue{};
        std::optional<int> queueIndex{};
        std::optional<std::chrono::milliseconds> position{};
        std::optional<bool> isPlaying{};
        std::optional<ArtworkData> artworkData{};
        std::optional<platform::ProcessingState> processingState{};
        std::optional<double> volume{};
        std::optional<bool> muted{};
        std::optional<bool> shuffle{};
        std::optional<platform::RepeatMode> repeatMode{};
        std::optional<bool> restarts{};
    };

    ControllerState() = default;

    // The shared first state: nothing started.
    [[nodiscard]] static const std::shared_ptr<const ControllerState> &initial();

    [[nodiscard]] std::shared_ptr<const ControllerState> copyWith(Changes changes) const;

    [[nodiscard]] const std::optional<Song> &currentSong() const { return _currentSong; }
    [[nodiscard]] const std::optional<platform::MediaItem> &mediaItem() const { return _mediaItem; }
    [[nodiscard]] const QList<platform::MediaItem> &queue() const { return _queue; }
    [[nodiscard]] int queueIndex() const { return _queueIndex; }
    // As last set by a start (zero), a seek (its target), a stop (zero) or the end of the sound (the
    // song's length); not the live position.
    [[nodiscard]] std::chrono::milliseconds position() const { return _position; }
    [[nodiscard]] bool isPlaying() const { return _isPlaying; }
    [[nodiscard]] const ArtworkData &artworkData() const { return _artworkData; }
    [[nodiscard]] platform::ProcessingState processingState() const { return _processingState; }
    // Whether the queue has an entry before or after the current one; the one-song queue has
    // neither. With repeat-all the last entry's next is the first.
    [[nodiscard]] bool hasPrevious() const { return _queueIndex > 0 && _queueIndex < _queue.size(); }
    // With "Continue with the next song" on, more than three seconds of the sound have played, so
    // previous starts it again; set by the controller as the live position crosses the mark.
    [[nodiscard]] bool restarts() const { return _restarts; }
    // Whether previous does anything: going back an entry or starting the song again.
    [[nodiscard]] bool canGoPrevious() const { return hasPrevious() || _restarts; }
    [[nodiscard]] bool hasNext() const {
        return _queueIndex >= 0 && _queueIndex < _queue.size() &&
               (_queueIndex + 1 < _queue.size() ||
                (_repeatMode == platform::RepeatMode::all && _queue.size() > 1));
    }
    // The user's volume, 0…1, kept while muted; what is heard is zero while muted.
    [[nodiscard]] double volume() const { return _volume; }
    [[nodiscard]] bool muted() const { return _muted; }
    // The order and the end of the queue as the user chose them; the one-song queue has neither.
    [[nodiscard]] bool shuffle() const { return _shuffle; }
    [[nodiscard]] platform::RepeatMode repeatMode() const { return _repeatMode; }

private:
    std::optional<Song> _currentSong;
    std::optional<platform::MediaItem> _mediaItem;
    QList<platform::MediaItem> _queue;
    int _queueIndex = -1;
    std::chrono::milliseconds _position{0};
    bool _isPlaying = false;
    ArtworkData _artworkData = ArtworkData::empty();
    platform::ProcessingState _processingState = platform::ProcessingState::idle;
    double _volume = 1.0;
    bool _muted = false;
    bool _shuffle = false;
    platform::RepeatMode _repeatMode = platform::RepeatMode::none;
    bool _restarts = false;
};

using ControllerStatePtr = std::shared_ptr<const ControllerState>;

namespace detail {

// One element of the play queue. Entries registered by the OS media session hold only their
// media item.
struct QueueEntry {
    std::optional<Song> song;
    std::optional<RemoteFile> file;
    std::optional<QString> fileId;
    std::optional<QString> localPath;
    platform::MediaItem mediaItem;
    // Where the entry stands in the list it came from; turning shuffle off returns to this order.
    int listPosition = 0;
    // Entries made for a whole list carry only the song's texts until they are started.
    bool itemComplete = true;

    [[nodiscard]] QueueEntry copyWith(std::optional<QString> newLocalPath) const {
        QueueEntry copy = *this;
        copy.localPath = std::move(newLocalPath);
        return copy;
    }
};

} // namespace detail

// The one object that plays sound: the queue, the audio engine and session, the published state,
// and the Discord activity of the song being played. Everything runs on the UI thread.
//
// States are delivered through stateChanged asynchronously and in order, whatever the connection
// type; state() is already the newest when a receiver runs.
//
// A start waits at most a second for a cover that is not on disk; after that the media item shows
// the default cover until the album's art data arrives with the real one.
//
// Of overlapping starts the one requested last wins: an earlier one still fetching its cover or
// loading its sound drops out without touching the engine or the state. A sound played to its end
// leaves the player not playing, at the song's length, in the "completed" processing state; no
// next entry is started, and play starts the same entry again from the beginning. With "Continue
// with the next song" on, the following entry instead starts on the frame after the last one; one
// whose file is still downloading is current meanwhile, in the "buffering" processing state, and
// starts once the file is there.
class MusicPlayerController : public QObject {
    Q_OBJECT

public:
    // The process-wide controller, created on first use.
    static MusicPlayerController &instance();
    // A controller apart from the process-wide one, for tests and measurements.
    static std::unique_ptr<MusicPlayerController> createDetached();

    ~MusicPlayerController() override;

    // The platform parts it plays through; set by start-up before init. The session is
    // configured on first need; the Discord client may be absent.
    void attach(platform::AudioEngine *engine, std::shared_ptr<platform::AudioSession> session,
                platform::DiscordRpc *discord);

    // Once, before anything else. Configures the audio session now unless silent mode is on. With
    // "Continue with the next song" on, the queue of the last run comes back, paused at its song
    // and position; from then on it is saved on every change and every ten seconds while playing.
    QCoro::Task<void> init(ArtworkRepository &artworkRepository, SettingsRepository &settingsRepository);

    // Where, with "Continue with the next song" on, the next entry's file is fetched while the one
    // before it plays: through the download queue when its switch is on, else through the single
    // download, and then only while no other download runs (one the person started of that very
    // file is waited for; one this player started ahead gives way to a song gone to with next or
    // previous). Without it such entries are passed over.
    void setDownloads(DownloadCubit *downloads);

    [[nodiscard]] const ControllerStatePtr &state() const { return _state; }

    // Replaces the queue by this song and starts it. Fails for a song without files or whose
    // first file is not on disk, changing nothing but overtaking earlier starts.
    QCoro::Task<void> playSong(Song song, QString fileId);
    // With "Continue with the next song" on, the queue becomes these songs in their order (those
    // without files left out) and the one at index starts; off, the song at index alone, as
    // playSong. Songs not on disk stay in the queue: the next one is downloaded while the one
    // before it plays (setDownloads), and one that cannot be had is passed over with songSkipped.
    QCoro::Task<void> playList(QList<Song> songs, int index);
    // Starts the queue entry at index; other indices are ignored.
    QCoro::Task<void> playFromQueueIndex(int index);
    // An entry the person chose from the queue: with the switch on, one not on disk is gone to as
    // next goes to it (waited for while its file comes, else passed over forward); off, as
    // playFromQueueIndex.
    QCoro::Task<void> jumpTo(int index);
    QCoro::Task<void> registerExternalQueueItem(platform::MediaItem item);

    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> togglePlayPause();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> stop();
    // The entry after or before the current one, when there is one (ControllerState::hasNext,
    // hasPrevious); nothing otherwise.
    // With the switch on, previous restarts the song once more than three seconds have played, the
    // first entry's too (ControllerState::canGoPrevious); an entry not on disk is gone to as a song's
    // end goes to it, current at once and started once its file is there.
    QCoro::Task<void> next();
    QCoro::Task<void> previous();
    // Shuffle puts the rest of the queue in a random order after the current entry; turning it off
    // returns to the list's order at the current entry. Both apply to the queue's end as well.
    void setShuffle(bool shuffle);
    void setRepeatMode(platform::RepeatMode mode);
    // "Continue with the next song".
    [[nodiscard]] bool continuousPlay() const;
    // With the switch on: a song without files is ignored; into an empty queue the song starts.
    // Play next puts it right after the current entry (also in the list's order), add to queue at
    // the end.
    QCoro::Task<void> playNext(Song song);
    QCoro::Task<void> addToQueue(Song song);
    // With the switch on, the current entry too: the one after it takes its place and plays if it
    // did; after the last one, the one before it, paused. The only entry stays.
    void removeFromQueue(int index);

    // The user's volume, brought into 0…1, heard at once and saved shortly after the last change.
    // A duck lowers what is heard from it and the end of the duck returns to it.
    void setVolume(double volume);
    void setMuted(bool muted);

    // Zero when nothing is loaded, the song's length once it played to its end, the engine's
    // position otherwise.
    [[nodiscard]] std::chrono::milliseconds currentPosition() const;
    [[nodiscard]] bool isFileAvailableLocally(const RemoteFile &file) const;

    // The voice of the sound last started, if any.
    [[nodiscard]] std::optional<platform::VoiceHandle> voiceHandle() const { return _voice; }
    [[nodiscard]] platform::AudioEngine *engine() const { return _engine; }

    // The file the media item points to when the album cover cannot be had.
    [[nodiscard]] static QString defaultCoverPath();

Q_SIGNALS:
    void stateChanged(orvelle::ControllerStatePtr state);
    // A start found no sound server to play to; the text is for the person at the screen.
    void soundUnavailable(const QString &message);
    // A queue entry whose file cannot be had was passed over; the text names it.
    void songSkipped(const QString &message);

private:
    MusicPlayerController();

    QCoro::Task<detail::QueueEntry> _buildQueueEntry(Song song, QString fileId);
    QCoro::Task<platform::MediaItem> _buildMediaItem(Song song, RemoteFile file, QString localPath);
    // The album's cover file, waited for at most a second, else the default cover.
    QCoro::Task<QUrl> _coverUri(QString albumId);
    QCoro::Task<QUrl> _getArtUriFromAsset();
    // `replaceQueue`: the entry becomes the whole queue once the start is sure to go ahead.
    // `replacement`: the new queue, taken once the start is sure to go ahead.
    QCoro::Task<void> _startEntry(detail::QueueEntry entry, int index, std::uint64_t request,
                                  std::optional<QList<detail::QueueEntry>> replacement);
    [[nodiscard]] static detail::QueueEntry _listEntry(const Song &song, int listPosition);
    // Play next (`rightAfter`) and add to queue.
    QCoro::Task<void> _enqueue(Song song, bool rightAfter);
    // The entry played after `from` at the end of a song, by the repeat mode; -1 at the end.
    [[nodiscard]] int _followingIndex(int from) const;
    // Starts the entry at index, or waits for its file as _advanceTo does, or else the first one
    // that can be had from it in `step`'s direction, telling of each one passed over.
    QCoro::Task<void> _startPlayable(int index, int step);
    [[nodiscard]] bool _entryOnDisk(const detail::QueueEntry &entry) const;
    // Whether the entry's file could be fetched ahead: a song file that has not failed to come.
    [[nodiscard]] bool _canFetch(const detail::QueueEntry &entry) const;
    [[nodiscard]] bool _fetching(const detail::QueueEntry &entry) const;
    // Starts fetching the entry's file, or finds it already on its way; false when it cannot be
    // had that way now.
    bool _fetchAhead(int index);
    QCoro::Task<void> _fetchSingle(RemoteFile file);
    // The download holder changed: a file fetched through its queue may have ended.
    void _checkAhead();
    [[nodiscard]] bool _queuedFileOnDisk(const QString &fileId) const;
    // The single download fetching another entry ahead is stopped, so that the entry at index,
    // which the person went to, comes first; false when that download is not this player's own.
    bool _giveWayTo(int index);
    void _removeCurrent();
    // "Continue with the next song" turned on or off: off leaves the one-song queue.
    void _continuousPlayChanged(bool enabled);
    // The file id by value: callers pass the member it clears.
    void _aheadEnded(QString fileId, bool ok);
    // At a song's end: the entry at index starts, is waited for while its file comes, or is passed
    // over for the one after it. `start` false: it becomes current, paused.
    void _advanceTo(int index, bool start);
    void _waitFor(int index, bool playing);
    // The current entry waits for its file.
    [[nodiscard]] bool _waiting() const { return !_waitFileId.isEmpty() && !_overtaken(_waitRequest); }
    void _tellSkipped(const detail::QueueEntry &entry);
    // Loads the following entry and has the engine start it on the frame after the current one's
    // last; at most the current and the following sound are in memory.
    QCoro::Task<void> _prepareFollower();
    void _dropFollower();
    void _promoteFollower();
    void _afterStart(std::optional<QString> previousAlbum);
    [[nodiscard]] bool _overtaken(std::uint64_t request) const { return request != _latestRequest; }
    void _checkForEnd();
    void _completeSong();
    // Connects the engine when start-up could not; throws when there is still no sound server.
    QCoro::Task<void> _connectSound(std::uint64_t request);
    void _stopHandleOnly();
    QCoro::Task<std::shared_ptr<platform::AudioSession>> _ensureSession();
    void _handleInterruptions(platform::AudioSession &session);
    QCoro::Task<void> _applyArtwork(QString albumId);
    // Points the album's entries, and the current song's media item, at its cover file.
    void _replaceArtUri(const QString &albumId, const QUrl &cover, ControllerState::Changes &changes);
    // The entry at index made current, from its beginning; an entry of the media session's keeps
    // the song shown.
    [[nodiscard]] static ControllerState::Changes _currentChanges(const detail::QueueEntry &entry, int index,
                                                                  bool playing,
                                                                  platform::ProcessingState processing);
    void _publishPresence(const detail::QueueEntry &entry);
    void _emitState(ControllerStatePtr state);
    // Previous would start the song again now rather than go back.
    [[nodiscard]] bool _restartsNow() const;
    // Arms the look at the moment the live position passes the restart mark.
    void _watchRestart();
    [[nodiscard]] QList<platform::MediaItem> _queueItems() const;
    [[nodiscard]] bool _silent() const;
    // Sets the engine to the user's volume, lowered while muted or ducked.
    void _applyVolume(std::chrono::milliseconds fade);
    QCoro::Task<void> _saveVolume();
    QCoro::Task<void> _restoreQueue();
    // Gives the restored current entry its cover (or the default one) and length before it plays,
    // for the media controls.
    QCoro::Task<void> _completeRestoredItem(int index);
    QCoro::Task<void> _saveQueue();

    ControllerStatePtr _state = ControllerState::initial();
    QList<detail::QueueEntry> _queue;
    std::shared_ptr<platform::AudioSession> _session; // kept once configured
    std::optional<platform::VoiceHandle> _voice;
    platform::AudioSource _source;
    // The following entry, waiting on the engine for the current one's end.
    std::optional<platform::VoiceHandle> _follower;
    platform::AudioSource _followerSource;
    int _followerIndex = -1;
    // Numbers every preparation of a follower; a change of the queue or the voice makes it stale.
    std::uint64_t _followerRequest = 0;
    // Owned by the application, which a test may end and make again while this lives on.
    QPointer<ArtworkRepository> _artworkRepository;
    QPointer<SettingsRepository> _settingsRepository;

    QPointer<platform::AudioEngine> _engine;
    std::shared_ptr<platform::AudioSession> _processSession; // given, not yet configured
    QPointer<platform::DiscordRpc> _discord;
    // Numbers every start and stop; a start whose number is no longer the latest has been overtaken.
    std::uint64_t _latestRequest = 0;
    // Runs while a sound plays: the engine does not announce a sound that ran out.
    QTimer _endWatch;
    // Runs while a sound plays short of the restart mark.
    QTimer _restartWatch;
    // Another interruption of the duck type is under way.
    bool _ducked = false;
    // A slider's drag saves once, after it.
    QTimer _volumeSave;
    // Changes of one step are saved together, one write at a time.
    QTimer _queueSave;
    QTimer _positionSave;
    bool _queueWriting = false;
    bool _queueWriteAgain = false;
    QPointer<DownloadCubit> _downloads;
    // The file fetched ahead, and whether through the download queue.
    QString _aheadFileId;
    bool _aheadViaQueue = false;
    // The file fetched ahead is the single download the person started; its end is waited for.
    bool _aheadJoined = false;
    // The following entry could not be fetched yet: the single download was busy.
    bool _aheadPending = false;
    // Files of this queue that failed to come; passed over from then on.
    QSet<QString> _aheadFailed;
    // The songs told as passed over since the current one started.
    QSet<QString> _toldSkipped;
    // The file the current entry waits for at a song's end, and the start that waits.
    QString _waitFileId;
    std::uint64_t _waitRequest = 0;
    // A restored queue's position, until its song is started.
    std::optional<std::chrono::milliseconds> _resumeAt;
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::ControllerStatePtr)
