#include "host/register_generated_plugins.h"

#include "host/main_window.h"
#include "platform/registry/desktop_services.h"

namespace orvelle::host {

void registerGeneratedPlugins(platform::ServiceRegistry &registry, MainWindow &window) {
    platform::DesktopServiceOptions options;
    options.raiseWindow = [&window] { window.bringForward(); };
    // Closing the last window ends the program, as the window's own close button does.
    options.quitWindow = [&window] { window.close(); };
    platform::registerDesktopServices(registry, options);
}

} // namespace orvelle::host
