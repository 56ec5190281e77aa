/*
 * Defines the logging categories that the other sources write to, each with a warning threshold,
 * so debug and info lines stay silent until a logging rule enables them.
 */
#include "platform/logging.h"

namespace orvelle::platform {
Q_LOGGING_CATEGORY(lcAudio, "orvelle.audio", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDiscord, "orvelle.discord", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPrefs, "orvelle.preferences", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMediaSession, "orvelle.media_session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMpris, "orvelle.media_session.mpris", QtWarningMsg)
Q_LOGGING_CATEGORY(lcArtworkCache, "orvelle.media_session.artwork", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "orvelle.desktop", QtWarningMsg)
} // namespace orvelle::platform
