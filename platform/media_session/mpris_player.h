#pragma once

#include "platform/media_session/media_session_config.h"
#include "platform/media_session/playback_state.h"

#include <QCoroTask>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orvelle::platform {

class ArtworkCache;
class MediaSessionHandler;

// The MPRIS object path that names a media item: the item's id with every byte outside [A-Za-z0-9]
// written as _XX, so any id gives a valid path and different ids give different paths.
QDBusObjectPath mprisTrackId(const QString &itemId);

// The media session on the desktop: an MPRIS 2.2 player at /org/mpris/MediaPlayer2 on the session
// bus, showing what the handler publishes and passing the bus's commands to it.
class MprisPlayer : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *baseName = "org.mpris.MediaPlayer2.orvelle";

    MprisPlayer(MediaSessionHandler &handler, const MediaSessionConfig &config, ArtworkCache *artwork,
                QDBusConnection connection, std::function<void()> raise, std::function<void()> quit,
                QObject *parent = nullptr);
    ~MprisPlayer() override;

    // Registers the object, then asks for the well-known name, falling back to ".instance<pid>"
    // when another player has it. Throws when neither can be had.
    QCoro::Task<void> start();

    [[nodiscard]] const QString &busName() const { return _busName; }

    // Property values as the adaptors serve them.
    [[nodiscard]] bool canRaise() const { return static_cast<bool>(_raise); }
    void raise();
    [[nodiscard]] bool canQuit() const { return static_cast<bool>(_quit); }
    void quit();
    [[nodiscard]] QString playbackStatus() const;
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] qlonglong positionUs() const;
    [[nodiscard]] double rate() const;
    [[nodiscard]] bool canGoNext() const;
    [[nodiscard]] bool canGoPrevious() const;
    [[nodiscard]] bool canPlay() const;
    [[nodiscard]] bool canPause() const;
    [[nodiscard]] bool canSeek() const;
    [[nodiscard]] double volume() const;
    [[nodiscard]] bool shuffle() const;
    // "None", "Track" or "Playlist".
    [[nodiscard]] QString loopStatus() const;

    // Commands from the bus.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seekBy(qlonglong offsetUs);
    void setPosition(const QDBusObjectPath &trackId, qlonglong positionUs);
    // Below zero counts as zero, above one as one.
    void setVolume(double volume);
    void setShuffle(bool shuffle);
    // Other texts are refused.
    void setLoopStatus(const QString &status);
    // Answers the call being served with an error.
    void refuseOpenUri();

private:
    void scheduleFlush();
    void flush();
    QCoro::Task<void> resolveArt(QUrl art);
    [[nodiscard]] QVariantMap playerProperties() const;
    [[nodiscard]] QDBusObjectPath currentTrackId() const;

    MediaSessionHandler &_handler;
    MediaSessionConfig _config;
    QPointer<ArtworkCache> _artwork;
    QDBusConnection _connection;
    std::function<void()> _raise;
    std::function<void()> _quit;
    class RootAdaptor *_rootAdaptor = nullptr;
    class PlayerAdaptor *_playerAdaptor = nullptr;
    QString _busName;
    bool _registered = false;

    QTimer _flushTimer;
    QVariantMap _sentProperties;
    std::optional<PlaybackState> _sentState;
    QDBusObjectPath _sentTrack;
    // Where a client's seek asked to go: the state that lands there is announced as a seek however
    // short the jump.
    std::optional<std::chrono::milliseconds> _requestedSeek;
    // Covers already made local, by their published address.
    QHash<QUrl, QUrl> _localArt;
};

// org.mpris.MediaPlayer2
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit RootAdaptor(MprisPlayer *player);

    [[nodiscard]] bool canQuit() const { return _player->canQuit(); }
    [[nodiscard]] bool canRaise() const { return _player->canRaise(); }
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const { return QStringLiteral("Orvelle"); }
    [[nodiscard]] QString desktopEntry() const { return QStringLiteral("net.quillmark.orvelle"); }
    [[nodiscard]] QStringList supportedUriSchemes() const { return {}; }
    [[nodiscard]] QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise() { _player->raise(); }
    void Quit() { _player->quit(); }

private:
    MprisPlayer *_player;
};

// org.mpris.MediaPlayer2.Player
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ fixedRate)
    Q_PROPERTY(double MaximumRate READ fixedRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit PlayerAdaptor(MprisPlayer *player);

    [[nodiscard]] QString playbackStatus() const { return _player->playbackStatus(); }
    [[nodiscard]] double rate() const { return _player->rate(); }
    // Playback speed cannot be changed from outside.
    [[nodiscard]] double fixedRate() const { return 1.0; }
    [[nodiscard]] QVariantMap metadata() const { return _player->metadata(); }
    [[nodiscard]] double volume() const { return _player->volume(); }
    void setVolume(double volume) { _player->setVolume(volume); }
    [[nodiscard]] bool shuffle() const { return _player->shuffle(); }
    void setShuffle(bool shuffle) { _player->setShuffle(shuffle); }
    [[nodiscard]] QString loopStatus() const { return _player->loopStatus(); }
    void setLoopStatus(const QString &status) { _player->setLoopStatus(status); }
    [[nodiscard]] qlonglong position() const { return _player->positionUs(); }
    [[nodiscard]] bool canGoNext() const { return _player->canGoNext(); }
    [[nodiscard]] bool canGoPrevious() const { return _player->canGoPrevious(); }
    [[nodiscard]] bool canPlay() const { return _player->canPlay(); }
    [[nodiscard]] bool canPause() const { return _player->canPause(); }
    [[nodiscard]] bool canSeek() const { return _player->canSeek(); }
    [[nodiscard]] bool canControl() const { return true; }

public Q_SLOTS:
    void Play() { _player->play(); }
    void Pause() { _player->pause(); }
    void PlayPause() { _player->playPause(); }
    void Stop() { _player->stop(); }
    void Next() { _player->next(); }
    void Previous() { _player->previous(); }
    void Seek(qlonglong Offset) { _player->seekBy(Offset); }
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) {
        _player->setPosition(TrackId, Position);
    }
    // The URI is never opened, whatever it is.
    void OpenUri(const QString &) { _player->refuseOpenUri(); }

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    MprisPlayer *_player;
};

} // namespace orvelle::platform
