/*
 * Listens to the controller's states and hands a newly current song to the desktop notifications,
 * comparing item ids so that further states of the same song do nothing.
 */
#include "app/presence/song_notifier.h"

#include "app/service/music/music_player_controller.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/detach.h"
#include "platform/desktop/desktop_notifications.h"

namespace orvelle {

SongNotifier::SongNotifier(MusicPlayerController &controller, SettingsRepository &settings,
                           platform::DesktopNotifications *notifications, std::function<bool()> windowActive,
                           QObject *parent)
    : QObject(parent)
    , _controller(controller)
    , _settings(settings)
    , _notifications(notifications)
    , _windowActive(std::move(windowActive)) {
    // The item already current at construction counts as seen, so it is not announced.
    if (const auto &item = _controller.state()->mediaItem())
        _lastItemId = item->id;
    connect(&_controller, &MusicPlayerController::stateChanged, this,
            [this](const ControllerStatePtr &state) {
                const auto &item = state->mediaItem();
                if (!item || item->id == _lastItemId)
                    return;
                // Stored before the checks below: a song that began while the window was active is
                // not announced late by its next state after the window loses focus.
                _lastItemId = item->id;
                if (!_notifications || !_settings.songNotificationsEnabled() ||
                    (_windowActive && _windowActive()))
                    return;
                detach(_notifications->show({item->title, item->artist, item->artUri}));
            });
}

} // namespace orvelle
