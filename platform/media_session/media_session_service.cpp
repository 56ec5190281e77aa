/*
 * Brings up the media session in a fixed order: handler, optional cover cache, then the MPRIS
 * player that links them to the bus. The setters have to be called before init(), which passes
 * their values on. The service can be destroyed while init() is waiting, so init() checks a
 * QPointer before touching members again. A failing cache or bus leaves a reduced session and a
 * warning, while a missing handler or a second init() throws.
 */
#include "platform/media_session/media_session_service.h"

#include "platform/logging.h"
#include "platform/media_session/artwork_cache.h"
#include "platform/media_session/mpris_player.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

namespace orvelle::platform {

namespace {

// Qt shares connections by name, so a fresh number gives each service a separate one.
QString nextConnectionName() {
    static int counter = 0;
    return QStringLiteral("orvelle-media-session-%1").arg(++counter);
}

} // namespace

MediaSessionService::MediaSessionService(std::optional<QDBusConnection> connection, QObject *parent)
    : QObject(parent)
    , _connection(connection ? *connection : QDBusConnection(QString()))
    , _artworkFolder(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                         .filePath(QStringLiteral("media_session_art"))) {
    if (!connection) {
        _ownConnectionName = nextConnectionName();
        _connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, _ownConnectionName);
    }
    qRegisterMetaType<MediaItem>();
    qRegisterMetaType<PlaybackState>();
}

MediaSessionService::~MediaSessionService() {
    // The bus object reads from the handler: it goes first.
    _player.reset();
    // The player holds a bare pointer to the cache, so the cache goes after it.
    _artwork.reset();
    _handler.reset();
    if (!_ownConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(_ownConnectionName);
}

void MediaSessionService::setRaiseHandler(std::function<void()> raise) {
    _raise = std::move(raise);
}

void MediaSessionService::setQuitHandler(std::function<void()> quit) {
    _quit = std::move(quit);
}

void MediaSessionService::setDatabaseService(std::shared_ptr<DatabaseService> databases) {
    _databases = std::move(databases);
}

void MediaSessionService::setArtworkFolder(QString folder) {
    _artworkFolder = std::move(folder);
}

QString MediaSessionService::busName() const {
    return _player ? _player->busName() : QString();
}

QCoro::Task<void> MediaSessionService::init(HandlerBuilder builder, MediaSessionConfig config) {
    if (_initStarted)
        throw MediaSessionError("The media session is already initialised");
    // Set before the builder runs, so an attempt that failed for want of a handler cannot be
    // repeated either.
    _initStarted = true;
    QPointer<MediaSessionService> self(this);
    _config = std::move(config);
    _handler = builder();
    if (!_handler)
        throw MediaSessionError("The media session got no handler");

    // Without a usable cover cache the session still works; remote covers are then left out.
    if (_databases) {
        // Held locally until open() succeeds; on failure _artwork stays null and the player is
        // built without a cache.
        auto artwork = std::make_unique<ArtworkCache>(_databases, _artworkFolder);
        try {
            co_await artwork->open();
            if (!self)
                co_return;
            _artwork = std::move(artwork);
        } catch (const std::exception &e) {
            qCWarning(lcMediaSession) << "Cover cache unavailable:" << e.what();
        }
    }
    if (!self)
        co_return;

    _player = std::make_unique<MprisPlayer>(*_handler, _config, _artwork.get(), _connection, _raise, _quit);
    QString failure;
    try {
        co_await _player->start();
    } catch (const std::exception &e) {
        // The text is carried out of the catch block so that the check on self comes before any
        // member is used.
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        // Media controls are a convenience: a desktop without a session bus (or a bus that refuses
        // us) still gets a working player.
        _player.reset();
        // Destroying the player also unregistered its bus object if only the name was refused.
        qCWarning(lcMediaSession, "Running without OS media controls: %s", qPrintable(failure));
        co_return;
    }
    _ready = true;
}

} // namespace orvelle::platform
