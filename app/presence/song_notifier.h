#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace orvelle {

namespace platform {
class DesktopNotifications;
}

class MusicPlayerController;
class SettingsRepository;

// A desktop notification when another song starts while the window is not the active one: its
// title, artist and cover, replacing the notification of the song before. Off with the
// "Song notifications" setting; nothing without a notification client.
class SongNotifier : public QObject {
    Q_OBJECT

public:
    SongNotifier(MusicPlayerController &controller, SettingsRepository &settings,
                 platform::DesktopNotifications *notifications, std::function<bool()> windowActive,
                 QObject *parent = nullptr);

private:
    MusicPlayerController &_controller;
    SettingsRepository &_settings;
    QPointer<platform::DesktopNotifications> _notifications;
    std::function<bool()> _windowActive;
    // The media item last seen current: a song change is a new one.
    QString _lastItemId;
};

} // namespace orvelle
