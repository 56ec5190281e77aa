/*
 * Connects a MediaSessionHandler to the desktop's MPRIS controls in both directions. Incoming
 * calls pass checks here and become handler commands, which run detached, so a client sees the
 * effect when the handler publishes new state. Outgoing, handler signals schedule one flush(),
 * which compares the current properties with those last sent and announces the differences, plus
 * Seeked when the position jumped. start() has to claim a bus name first; until then flush() sends
 * nothing. Covers are resolved to local files on the side and reach the metadata in a later flush.
 */
#include "platform/media_session/mpris_player.h"

#include "platform/logging.h"
#include "platform/media_session/artwork_cache.h"
#include "platform/media_session/media_session_handler.h"

#include <QCoreApplication>
#include <QCoroDBusPendingReply>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace orvelle::platform {

namespace {

using std::chrono::milliseconds;

constexpr const char *playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char *trackIdPrefix = "/net/quillmark/orvelle/track/t";
// A jump of the published position by more than this against its own extrapolation is a seek; less
// is the ordinary lag between the wall clock and the sound.
constexpr milliseconds seekTolerance{500};

qlonglong toUs(milliseconds ms) {
    return static_cast<qlonglong>(ms.count()) * 1000;
}

// Commands run without the bus waiting for them; a failure is the handler's and is only logged.
void runCommand(QCoro::Task<void> task, const char *name) {
    // The task moves into the lambda's own coroutine frame, because runCommand() returns while the
    // command may still be running; dropping the returned QCoro task does not cancel it. The name
    // is kept as a bare pointer, so pass a string literal.
    [](QCoro::Task<void> t, const char *what) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            qCDebug(lcMpris) << "Command" << what << "failed:" << e.what();
        } catch (...) {
            qCDebug(lcMpris) << "Command" << what << "failed";
        }
    }(std::move(task), name);
}

// RequestName answers: 1 primary owner, 4 already the owner.
constexpr uint requestNameDoNotQueue = 4;

QCoro::Task<bool> requestName(QDBusConnection connection, QString name) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    call << name << requestNameDoNotQueue;
    QDBusPendingReply<uint> reply = connection.asyncCall(call);
    co_await reply;
    // A bus failure throws, while a name held by someone else returns false, so start() can tell
    // the two apart and try another name.
    if (reply.isError())
        throw std::runtime_error("RequestName failed: " + reply.error().message().toStdString());
    const uint answer = reply.value();
    co_return answer == 1 || answer == 4;
}

} // namespace

// D-Bus paths allow only letters, digits and underscores in an element, so other UTF-8 bytes
// become an underscore and two hex digits: "a-1" ends in ta_2D1 and "ä" in t_C3_A4. The underscore
// itself becomes _5F, which keeps different ids from giving the same path. The t at the end of the
// prefix keeps the path valid for an empty id.
QDBusObjectPath mprisTrackId(const QString &itemId) {
    QString path = QString::fromLatin1(trackIdPrefix);
    const QByteArray bytes = itemId.toUtf8();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            path += QLatin1Char(c);
        else
            path += QStringLiteral("_%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return QDBusObjectPath(path);
}

MprisPlayer::MprisPlayer(MediaSessionHandler &handler, const MediaSessionConfig &config,
                         ArtworkCache *artwork, QDBusConnection connection, std::function<void()> raise,
                         std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , _handler(handler)
    , _config(config)
    , _artwork(artwork)
    , _connection(std::move(connection))
    , _raise(std::move(raise))
    , _quit(std::move(quit)) {
    // Both adaptors are children of this object, which deletes them; start() registers the object
    // with ExportAdaptors, which is what publishes them.
    _rootAdaptor = new RootAdaptor(this);
    _playerAdaptor = new PlayerAdaptor(this);

    // Several publications in one turn of the event loop go out as one change.
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(0);
    connect(&_flushTimer, &QTimer::timeout, this, &MprisPlayer::flush);
    connect(&_handler, &MediaSessionHandler::playbackStateChanged, this, &MprisPlayer::scheduleFlush);
    connect(&_handler, &MediaSessionHandler::queueChanged, this, [this] {
        if (_config.preloadArtwork) {
            for (const auto &item : _handler.queue())
                resolveArt(item.artUri);
        }
        scheduleFlush();
    });
    connect(&_handler, &MediaSessionHandler::volumeChanged, this, &MprisPlayer::scheduleFlush);
    connect(&_handler, &MediaSessionHandler::mediaItemChanged, this, [this] {
        if (const auto &item = _handler.mediaItem())
            resolveArt(item->artUri);
        // Does not wait for the cover: the title can go out now, and resolveArt() schedules
        // another flush when the file is there.
        scheduleFlush();
    });
    // An item published before this player existed (a queue brought back at start-up) shows its
    // cover too.
    if (const auto &item = _handler.mediaItem())
        resolveArt(item->artUri);
}

MprisPlayer::~MprisPlayer() {
    if (_registered)
        _connection.unregisterObject(QString::fromLatin1(objectPath));
    if (!_busName.isEmpty()) {
        // Not awaited: the bus handles it in order, before any later request from this connection.
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        call << _busName;
        _connection.asyncCall(call);
    }
}

QCoro::Task<void> MprisPlayer::start() {
    if (!_connection.isConnected())
        throw std::runtime_error("No session bus: " + _connection.lastError().message().toStdString());
    // The object must answer before the name makes clients look at it.
    if (!_connection.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors))
        throw std::runtime_error("Cannot register the MPRIS object: " +
                                 _connection.lastError().message().toStdString());
    // Noted before the name is claimed, so the destructor unregisters the object even when the
    // claim fails.
    _registered = true;

    QPointer<MprisPlayer> self(this);
    const QDBusConnection connection = _connection;
    QString name = QString::fromLatin1(baseName);
    bool owned = co_await requestName(connection, name);
    if (!self)
        co_return;
    // Another player holds the plain name, so the process id is added: process 1234 asks for the
    // base name followed by .instance1234.
    if (!owned) {
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        owned = co_await requestName(connection, name);
        if (!self)
            co_return;
    }
    if (!owned)
        throw std::runtime_error("The bus name " + name.toStdString() + " is taken");
    _busName = name;
    // The baseline for flush(): changes published while the name was being claimed are in it
    // already, and clients that look now read them directly.
    _sentProperties = playerProperties();
    _sentState = _handler.playbackState();
    _sentTrack = currentTrackId();
}

void MprisPlayer::raise() {
    if (_raise)
        _raise();
}

void MprisPlayer::quit() {
    if (_quit)
        _quit();
}

QString MprisPlayer::playbackStatus() const {
    const auto &state = _handler.playbackState();
    if (state.playing)
        return QStringLiteral("Playing");
    // An item played to its end starts again from the beginning on Play, which is what Stopped means.
    if (state.processingState == ProcessingState::idle || state.processingState == ProcessingState::completed)
        return QStringLiteral("Stopped");
    return QStringLiteral("Paused");
}

QDBusObjectPath MprisPlayer::currentTrackId() const {
    const auto &item = _handler.mediaItem();
    return item ? mprisTrackId(item->id) : QDBusObjectPath();
}

QVariantMap MprisPlayer::metadata() const {
    QVariantMap map;
    const auto &item = _handler.mediaItem();
    if (!item)
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(mprisTrackId(item->id)));
    if (item->hasDuration())
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(toUs(*item->duration)));
    // Looks up what resolveArt() stored. A cover still being fetched, or one that failed, gives an
    // empty address here, so the remote one is not shown to clients.
    const QUrl art = _localArt.value(item->artUri);
    if (art.isLocalFile())
        map.insert(QStringLiteral("mpris:artUrl"), art.toString(QUrl::FullyEncoded));
    map.insert(QStringLiteral("xesam:title"), item->title);
    if (!item->album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), item->album);
    if (!item->artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{item->artist});
    if (!item->genre.isEmpty())
        map.insert(QStringLiteral("xesam:genre"), QStringList{item->genre});
    return map;
}

qlonglong MprisPlayer::positionUs() const {
    return toUs(_handler.playbackState().currentPosition());
}

double MprisPlayer::rate() const {
    return _handler.playbackState().speed;
}

bool MprisPlayer::canGoNext() const {
    const auto &state = _handler.playbackState();
    const auto size = _handler.queue().size();
    // Repeat-all lets the last item go on to the first: with three items, index 2 has a next one
    // only when wrapping, while a queue of one has none either way. A missing or out-of-range
    // index gives false.
    const bool wraps = state.repeatMode == RepeatMode::all && size > 1;
    return state.hasControl(MediaAction::skipToNext) && state.queueIndex && *state.queueIndex >= 0 &&
           *state.queueIndex < size && (*state.queueIndex + 1 < size || wraps);
}

bool MprisPlayer::canGoPrevious() const {
    const auto &state = _handler.playbackState();
    const auto size = _handler.queue().size();
    return state.hasControl(MediaAction::skipToPrevious) && state.queueIndex && *state.queueIndex >= 0 &&
           *state.queueIndex < size && (*state.queueIndex > 0 || state.previousRestarts);
}

// Play and pause are one toggle in the controls: either button makes both possible. Without a
// current item there is nothing to play, pause or seek in.
bool MprisPlayer::canPlay() const {
    const auto &state = _handler.playbackState();
    return _handler.mediaItem() &&
           (state.hasControl(MediaAction::play) || state.hasControl(MediaAction::pause));
}

bool MprisPlayer::canPause() const {
    return canPlay();
}

bool MprisPlayer::canSeek() const {
    const auto &item = _handler.mediaItem();
    // seekBy() and setPosition() rely on this to have an item before they read its duration.
    return item && item->hasDuration() && _handler.playbackState().systemActions.contains(MediaAction::seek);
}

double MprisPlayer::volume() const {
    return _handler.volume();
}

void MprisPlayer::play() {
    runCommand(_handler.play(), "Play");
}
void MprisPlayer::pause() {
    runCommand(_handler.pause(), "Pause");
}
void MprisPlayer::playPause() {
    runCommand(_handler.click(MediaButton::media), "PlayPause");
}
void MprisPlayer::stop() {
    runCommand(_handler.stop(), "Stop");
}
void MprisPlayer::next() {
    runCommand(_handler.skipToNext(), "Next");
}
void MprisPlayer::previous() {
    runCommand(_handler.skipToPrevious(), "Previous");
}

void MprisPlayer::seekBy(qlonglong offsetUs) {
    if (!canSeek())
        return;
    const milliseconds duration = _handler.mediaItem()->durationOrZero();
    // With 170 s played of a 180 s item, an offset of +15000000 gives 185 s: next() if there is a
    // next item, otherwise a seek clamped to 180 s. An offset of -200000000 gives -30 s, clamped
    // to 0.
    const milliseconds target = _handler.playbackState().currentPosition() + milliseconds(offsetUs / 1000);
    // Reaching the end goes on to the next item; without one, the handler takes a seek to the very
    // end as the item having played out.
    if (target >= duration && canGoNext()) {
        next();
        return;
    }
    // Remembered so that flush() can announce the landing even when the jump is too short to stand
    // out.
    _requestedSeek = std::clamp(target, milliseconds::zero(), duration);
    runCommand(_handler.seek(*_requestedSeek), "Seek");
}

void MprisPlayer::setPosition(const QDBusObjectPath &trackId, qlonglong positionUs) {
    // A track id that is no longer current or a position outside the item is ignored.
    if (!canSeek() || trackId != currentTrackId())
        return;
    // Checked in microseconds, before the division drops the remainder. Both ends count as inside,
    // and a value beyond them is dropped, not clamped as in seekBy().
    if (positionUs < 0 || positionUs > toUs(_handler.mediaItem()->durationOrZero()))
        return;
    _requestedSeek = milliseconds(positionUs / 1000);
    runCommand(_handler.seek(*_requestedSeek), "SetPosition");
}

void MprisPlayer::setVolume(double volume) {
    // clamp() would pass NaN through, as it compares neither below 0 nor above 1; other values,
    // such as 1.7, are brought into range.
    if (std::isnan(volume))
        return;
    runCommand(_handler.setVolume(std::clamp(volume, 0.0, 1.0)), "Volume");
}

bool MprisPlayer::shuffle() const {
    return _handler.playbackState().shuffleMode != ShuffleMode::none;
}

QString MprisPlayer::loopStatus() const {
    switch (_handler.playbackState().repeatMode) {
    case RepeatMode::one:
        return QStringLiteral("Track");
    case RepeatMode::all:
    case RepeatMode::group:
        return QStringLiteral("Playlist");
    case RepeatMode::none:
        break;
    }
    return QStringLiteral("None");
}

void MprisPlayer::setShuffle(bool shuffle) {
    runCommand(_handler.setShuffleMode(shuffle ? ShuffleMode::all : ShuffleMode::none), "Shuffle");
}

// Names match exactly, case included. An unknown one changes nothing, and the error goes out only
// when there is a D-Bus call to answer.
void MprisPlayer::setLoopStatus(const QString &status) {
    if (status == QLatin1String("None"))
        runCommand(_handler.setRepeatMode(RepeatMode::none), "LoopStatus");
    else if (status == QLatin1String("Track"))
        runCommand(_handler.setRepeatMode(RepeatMode::one), "LoopStatus");
    else if (status == QLatin1String("Playlist"))
        runCommand(_handler.setRepeatMode(RepeatMode::all), "LoopStatus");
    else if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("LoopStatus is None, Track or Playlist"));
}

void MprisPlayer::refuseOpenUri() {
    // Only songs from the user's own server are played; nothing is opened on a client's request.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Orvelle does not open addresses"));
}

void MprisPlayer::scheduleFlush() {
    // A waiting flush reads the handler when it runs, so it picks up this change as well.
    if (!_flushTimer.isActive())
        _flushTimer.start();
}

QVariantMap MprisPlayer::playerProperties() const {
    // Position is left out: clients derive it, and Seeked announces jumps.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Rate"), rate()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("LoopStatus"), loopStatus()},
    };
}

void MprisPlayer::flush() {
    if (_busName.isEmpty())
        return;
    const QVariantMap current = playerProperties();
    QVariantMap changed;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (_sentProperties.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    if (!changed.isEmpty()) {
        auto signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        signal << QString::fromLatin1(playerInterface) << changed << QStringList();
        _connection.send(signal);
    }
    _sentProperties = current;

    const PlaybackState &state = _handler.playbackState();
    const QDBusObjectPath track = currentTrackId();
    // A seek asked of the previous track must not match a position in the new one.
    if (track != _sentTrack)
        _requestedSeek.reset();
    // Positions are compared within one track; a new track starting at 0 would otherwise look like
    // a jump back.
    if (_sentState && track == _sentTrack && state.processingState != ProcessingState::idle) {
        // Suppose 10000 ms was sent while playing at speed 1 and the new state is stamped 2000 ms
        // later, so 12000 is expected. A published 12300 is off by 300 and stays quiet; 60000 is
        // off by 48000 and emits Seeked with 60000000.
        const milliseconds expected = _sentState->positionAt(state.updateTime);
        const milliseconds jump = state.updatePosition - expected;
        // A requested seek has landed when a newly stamped position lies within 500 ms of the
        // target, so a 300 ms seek is announced too although it is below the jump limit. The new
        // stamp keeps a republished old position from passing as the landing.
        const bool landed = _requestedSeek && state.updateTime != _sentState->updateTime &&
                            std::chrono::abs(state.updatePosition - *_requestedSeek) <= seekTolerance;
        if (landed)
            _requestedSeek.reset();
        if (landed || jump > seekTolerance || jump < -seekTolerance)
            Q_EMIT _playerAdaptor->Seeked(toUs(state.updatePosition));
    }
    _sentState = state;
    _sentTrack = track;
}

QCoro::Task<void> MprisPlayer::resolveArt(QUrl art) {
    // Failures are not stored, so publishing the item again retries the cover.
    if (art.isEmpty() || _localArt.contains(art))
        co_return;
    if (art.isLocalFile()) {
        // Stored under its own address, so metadata() needs one lookup for local and fetched
        // covers alike.
        _localArt.insert(art, art);
        co_return;
    }
    if (!_artwork)
        co_return;
    QPointer<MprisPlayer> self(this);
    const QUrl file = co_await _artwork->localFile(art);
    if (!self || file.isEmpty())
        co_return;
    _localArt.insert(art, file);
    // Read again after the wait, as the current item may have changed; a cover for another item
    // stays ready in _localArt for when that item comes up.
    const auto &item = _handler.mediaItem();
    if (item && item->artUri == art)
        scheduleFlush();
}

RootAdaptor::RootAdaptor(MprisPlayer *player)
    : QDBusAbstractAdaptor(player)
    , _player(player) {}

// flush() emits Seeked on this adaptor, and Qt relays it to the bus for the registered object.
PlayerAdaptor::PlayerAdaptor(MprisPlayer *player)
    : QDBusAbstractAdaptor(player)
    , _player(player) {}

} // namespace orvelle::platform
