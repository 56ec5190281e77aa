/*
 * Defines the application's logging categories, each with warning as its default threshold: debug
 * and info messages stay silent until a logging rule such as "orvelle.tasks.debug=true" turns them
 * on.
 */
#include "app/util/logging.h"

namespace orvelle {
Q_LOGGING_CATEGORY(lcTasks, "orvelle.tasks", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAuth, "orvelle.auth", QtWarningMsg)
Q_LOGGING_CATEGORY(lcServerStatus, "orvelle.status", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDownload, "orvelle.download", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOffline, "orvelle.offline", QtWarningMsg)
Q_LOGGING_CATEGORY(lcArtwork, "orvelle.artwork", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlayer, "orvelle.player", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPresence, "orvelle.presence", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "orvelle.startup", QtWarningMsg)
} // namespace orvelle
