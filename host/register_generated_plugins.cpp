/*
 * Creates the services the application looks up by name and puts them in the registry. The
 * database service is shared: the media session and the registry both hold it, so it lives as long
 * as either does. The session gets it, and its raise handler, before being registered.
 */
#include "host/register_generated_plugins.h"

#include "host/main_window.h"
#include "platform/audio/audio_session.h"
#include "platform/database/database_service.h"
#include "platform/media_session/media_session_service.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"

namespace orvelle::host {

void registerGeneratedPlugins(platform::ServiceRegistry &registry, MainWindow &window) {
    // The database service backs the media session's cover cache, so it exists before it is registered.
    auto database = std::make_shared<platform::DatabaseService>();
    auto mediaSession = std::make_shared<platform::MediaSessionService>();
    mediaSession->setDatabaseService(database);
    // The handler holds the window by reference, so the window must outlive the media session;
    // host/main.cpp declares it before the registry for that order of destruction. show() comes
    // first because raising does nothing for a hidden window.
    mediaSession->setRaiseHandler([&window] {
        window.show();
        window.raise();
        window.requestActivate();
    });
    registry.registerService<platform::MediaSessionService>(QStringLiteral("media_session"), mediaSession);
    registry.registerService<platform::AudioSession>(QStringLiteral("audio_session"),
                                                     std::make_shared<platform::PulseAudioSession>());
    registry.registerService<platform::PathProvider>(QStringLiteral("path_provider"),
                                                     std::make_shared<platform::PathProvider>());
    registry.registerService<platform::PreferencesStore>(
        QStringLiteral("shared_preferences"),
        std::make_shared<platform::PreferencesStore>(platform::PreferencesStore::defaultFilePath()));
    registry.registerService<platform::DatabaseService>(QStringLiteral("database"), database);
}

} // namespace orvelle::host
