#pragma once

#include "platform/registry/service_registry.h"

#include <QString>

#include <functional>
#include <memory>

namespace orvelle::platform {

class PathProvider;

// Where the desktop services keep their files and how the media session raises and closes the
// window. The defaults are the user's own folders; tests point them into a temporary folder.
struct DesktopServiceOptions {
    std::shared_ptr<PathProvider> paths; // null: the user's data folder
    QString preferencesFile;             // empty: the user's config folder
    std::function<void()> raiseWindow;   // null: the media session cannot raise a window
    std::function<void()> quitWindow;    // null: the media session cannot quit the program
};

// Makes the platform services the application takes from the registry, each once, and registers
// them in their fixed order. The one sound-server connection is made here and shared by the audio
// session registered beside it and the engine start-up builds on it.
void registerDesktopServices(ServiceRegistry &registry, const DesktopServiceOptions &options = {});

} // namespace orvelle::platform
