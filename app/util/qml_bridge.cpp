/*
 * Logs the dropped callback here, keeping the logging header out of the template header.
 */
#include "app/util/qml_bridge.h"

#include "app/util/logging.h"

namespace orvelle::detail {

void warnCallbackWithoutContext() {
    qCWarning(lcTasks, "A callback from QML came without the item that asked; it will not be called");
}

} // namespace orvelle::detail
