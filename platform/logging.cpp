/*
 * Defines the audio log category, with debug and info off by default.
 */
#include "platform/logging.h"

namespace orvelle::platform {
Q_LOGGING_CATEGORY(lcAudio, "orvelle.audio", QtWarningMsg)
} // namespace orvelle::platform
