#include "host/register_generated_plugins.h"

#include "host/main_window.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"

namespace orvelle::host {

void registerGeneratedPlugins(platform::ServiceRegistry &registry, MainWindow &window)
{
    Q_UNUSED(window);
    // 1. media session, 2. audio session: registered here once they exist.
    registry.registerService<platform::PathProvider>(QStringLiteral("path_provider"),
                                                     std::make_shared<platform::PathProvider>());
    registry.registerService<platform::PreferencesStore>(
        QStringLiteral("shared_preferences"),
        std::make_shared<platform::PreferencesStore>(platform::PreferencesStore::defaultFilePath()));
    // 5. the database service: registered here once it exists.
}

} // namespace orvelle::host
