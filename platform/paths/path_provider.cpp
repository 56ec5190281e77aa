/*
 * Asks Qt for the writable per-application data folder on each call, without creating it.
 */
#include "platform/paths/path_provider.h"

#include <QStandardPaths>

namespace orvelle::platform {

QString PathProvider::applicationSupportDirectory() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace orvelle::platform
