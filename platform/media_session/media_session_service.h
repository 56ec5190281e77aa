#pragma once

#include "platform/media_session/media_session_config.h"
#include "platform/media_session/media_session_handler.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvelle::platform {

class ArtworkCache;
class DatabaseService;
class MprisPlayer;

class MediaSessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system's media session: shows what the handler publishes in the desktop's media
// controls and delivers the desktop's commands to the handler. On Linux it is an MPRIS player on
// the session bus.
class MediaSessionService : public QObject {
    Q_OBJECT

public:
    using HandlerBuilder = std::function<std::unique_ptr<MediaSessionHandler>()>;

    // Without a connection the service opens one of its own to the session bus, so that several
    // services in one process (tests, restarts) never compete for the same object path.
    explicit MediaSessionService(std::optional<QDBusConnection> connection = std::nullopt,
                                 QObject *parent = nullptr);
    ~MediaSessionService() override;

    // Set by the host before init: what "raise" and "quit" do, and the database behind the cover
    // cache. Without a quit handler the desktop is told the program cannot be quit from outside.
    void setRaiseHandler(std::function<void()> raise);
    void setQuitHandler(std::function<void()> quit);
    void setDatabaseService(std::shared_ptr<DatabaseService> databases);
    // Where remote covers are kept; defaults to a folder in the user's cache location.
    void setArtworkFolder(QString folder);

    // Builds the handler, then comes up on the bus; completes when the desktop can see the session.
    // When it cannot be published (no session bus, the name refused) it completes all the same,
    // not ready, and says why in the log. Once per service; throws MediaSessionError when called
    // twice or when the builder gives no handler.
    QCoro::Task<void> init(HandlerBuilder builder, MediaSessionConfig config);

    [[nodiscard]] bool isReady() const { return _ready; }
    [[nodiscard]] MediaSessionHandler *handler() const { return _handler.get(); }
    [[nodiscard]] const MediaSessionConfig &config() const { return _config; }
    // The well-known name the session holds on the bus, once ready.
    [[nodiscard]] QString busName() const;

private:
    QDBusConnection _connection;
    QString _ownConnectionName; // set when the connection is the service's own
    std::function<void()> _raise;
    std::function<void()> _quit;
    std::shared_ptr<DatabaseService> _databases;
    QString _artworkFolder;
    MediaSessionConfig _config;
    std::unique_ptr<MediaSessionHandler> _handler;
    std::unique_ptr<ArtworkCache> _artwork;
    std::unique_ptr<MprisPlayer> _player;
    bool _initStarted = false;
    bool _ready = false;
};

} // namespace orvelle::platform
