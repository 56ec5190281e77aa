#pragma once

#include <QString>

#include <chrono>

namespace orvelle::platform {

// How the media session is set up at start-up. Every field starts at the service's default. The
// intervals and the artwork preloading act everywhere; the notification values only concern
// platforms with notification channels and are kept here without effect on the desktop.
struct MediaSessionConfig {
    QString androidNotificationChannelId;
    QString androidNotificationChannelName = QStringLiteral("Notifications");
    QString androidNotificationIcon = QStringLiteral("mipmap/ic_launcher");
    bool androidResumeOnClick = true;
    bool androidShowNotificationBadge = false;
    bool androidNotificationClickStartsActivity = true;
    bool androidNotificationOngoing = false;
    bool androidStopForegroundOnPause = true;
    std::chrono::milliseconds fastForwardInterval{10000};
    std::chrono::milliseconds rewindInterval{10000};
    // Fetch the covers of the whole queue ahead of time, not only the current item's.
    bool preloadArtwork = false;
};

} // namespace orvelle::platform
