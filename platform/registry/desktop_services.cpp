/*
 * Builds the platform services and puts them in the registry, one entry per type. Objects that
 * depend on each other are made as locals first: the database goes into the media session before
 * either is registered, and one PulseOutput is registered by itself and also handed to the audio
 * session. The registry then shares ownership of each service, and names() lists them in the order
 * of the calls here.
 */
#include "platform/registry/desktop_services.h"

#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/database/database_service.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/keychain/keychain.h"
#include "platform/media_session/media_session_service.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"

namespace orvelle::platform {

void registerDesktopServices(ServiceRegistry &registry, const DesktopServiceOptions &options) {
    // The database service backs the media session's cover cache, so it exists before it is registered.
    auto database = std::make_shared<DatabaseService>();
    auto mediaSession = std::make_shared<MediaSessionService>();
    mediaSession->setDatabaseService(database);
    // An empty std::function tests false, so no handler is installed and the service keeps its own
    // behaviour.
    if (options.raiseWindow)
        mediaSession->setRaiseHandler(options.raiseWindow);
    if (options.quitWindow)
        mediaSession->setQuitHandler(options.quitWindow);
    registry.registerService<MediaSessionService>(QStringLiteral("media_session"), mediaSession);
    auto output = std::make_shared<PulseOutput>();
    registry.registerService<PulseOutput>(QStringLiteral("audio_output"), output);
    // The explicit AudioSession argument fixes the lookup key: get<AudioSession>() finds this
    // object, get<PulseAudioSession>() returns null.
    registry.registerService<AudioSession>(QStringLiteral("audio_session"),
                                           std::make_shared<PulseAudioSession>(output));
    registry.registerService<PathProvider>(QStringLiteral("path_provider"),
                                           options.paths ? options.paths : std::make_shared<PathProvider>());
    // The store reads its file while being constructed, so the path has to be settled here.
    registry.registerService<PreferencesStore>(
        QStringLiteral("shared_preferences"),
        std::make_shared<PreferencesStore>(options.preferencesFile.isEmpty()
                                               ? PreferencesStore::defaultFilePath()
                                               : options.preferencesFile));
    registry.registerService<DatabaseService>(QStringLiteral("database"), database);
    registry.registerService<Keychain>(QStringLiteral("keychain"), std::make_shared<Keychain>());
    registry.registerService<DesktopNotifications>(
        QStringLiteral("notifications"),
        std::make_shared<DesktopNotifications>(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                               QStringLiteral("net.quillmark.orvelle")));
}

} // namespace orvelle::platform
