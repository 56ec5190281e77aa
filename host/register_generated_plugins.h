#pragma once

#include "platform/registry/service_registry.h"

namespace orvelle::host {

class MainWindow;

// Registers the native services the application needs, in their fixed order.
void registerGeneratedPlugins(platform::ServiceRegistry &registry, MainWindow &window);

} // namespace orvelle::host
