/*
 * Fills a fresh service registry through the desktop registration, with the data folder and the
 * settings file redirected to the places the caller names.
 */
#include "support/test_services.h"

#include "platform/registry/desktop_services.h"

namespace orvelle::test {

platform::ServiceRegistry hostServices(const QString &supportDir, const QString &settingsFile) {
    platform::ServiceRegistry registry;
    platform::DesktopServiceOptions options;
    options.paths = std::make_shared<TempPaths>(supportDir);
    options.preferencesFile = settingsFile;
    platform::registerDesktopServices(registry, options);
    return registry;
}

} // namespace orvelle::test
