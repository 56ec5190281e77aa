#pragma once

#include <QLoggingCategory>

// One category per area, so one area's log can be switched on alone, e.g.
// QT_LOGGING_RULES="orvelle.audio.debug=true". Every area stays quiet below warnings unless a rule
// asks for more: a start on a desktop without Discord or a cover cache is nothing to report.
namespace orvelle::platform {
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
Q_DECLARE_LOGGING_CATEGORY(lcDiscord)
Q_DECLARE_LOGGING_CATEGORY(lcPrefs)
Q_DECLARE_LOGGING_CATEGORY(lcMediaSession)
Q_DECLARE_LOGGING_CATEGORY(lcMpris)
Q_DECLARE_LOGGING_CATEGORY(lcArtworkCache)
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
} // namespace orvelle::platform
