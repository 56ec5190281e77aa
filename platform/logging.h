#pragma once

#include <QLoggingCategory>

// One category per area, so one area's log can be switched on alone, e.g.
// QT_LOGGING_RULES="orvelle.audio.debug=true". Areas kept in one file (Discord, MPRIS, preferences)
// declare theirs there.
namespace orvelle::platform {
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
} // namespace orvelle::platform
