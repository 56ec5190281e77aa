/*
 * Logs a detached task's failure as a warning; null has its own branch, as %s needs a string.
 */
#include "app/util/detach.h"

#include "app/util/logging.h"

namespace orvelle::detail {

void reportDetachedFailure(const char *what) {
    if (what)
        qCWarning(lcTasks, "Background task failed: %s", what);
    else
        qCWarning(lcTasks, "Background task failed");
}

} // namespace orvelle::detail
