#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace orvelle::platform {

// One playable item as the media session shows it. Values are copied freely.
struct MediaItem {
    QString id;
    QString title;
    QString album;
    QString artist;
    QString genre;
    // Absent when unknown; zero is a known length of nothing.
    std::optional<std::chrono::milliseconds> duration;
    // Where the cover is; a "file:" address or a remote one that the session caches locally.
    QUrl artUri;
    bool playable = true;
    QVariantMap extras;

    // Whether seeking inside the item means anything.
    [[nodiscard]] bool hasDuration() const { return duration && duration->count() > 0; }
    [[nodiscard]] std::chrono::milliseconds durationOrZero() const {
        return duration.value_or(std::chrono::milliseconds::zero());
    }
};

} // namespace orvelle::platform

Q_DECLARE_METATYPE(orvelle::platform::MediaItem)
