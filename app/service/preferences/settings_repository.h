#pragma once

#include "platform/preferences/preferences_store.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>

namespace orvelle {

namespace settings_keys {
inline const QString serverUrl = QStringLiteral("server_url");
inline const QString hasAcceptedEula = QStringLiteral("has_accepted_eula");
inline const QString discordRpcEnabled = QStringLiteral("discord_rpc_enabled");
inline const QString dummySoundEnabled = QStringLiteral("dummy_sound_enabled");
// Several downloads at once, in a queue; off keeps one download at a time.
inline const QString downloadQueueEnabled = QStringLiteral("download_queue_enabled");
// A cut download goes on from where it stopped; off starts it over.
inline const QString downloadResumeEnabled = QStringLiteral("download_resume_enabled");
// The library tree and playlists kept on disk for use without the server; off keeps nothing.
inline const QString offlineLibraryEnabled = QStringLiteral("offline_library_enabled");
inline const QString loggedInUser = QStringLiteral("logged_in_user");
inline const QString volume = QStringLiteral("volume");
inline const QString songNotificationsEnabled = QStringLiteral("song_notifications_enabled");
inline const QString continuousPlayEnabled = QStringLiteral("continuous_play_enabled");
} // namespace settings_keys

// The four user settings over the preferences store, each with its default when absent. QML
// reaches them through SettingsCubit only.
class SettingsRepository : public QObject {
    Q_OBJECT

public:
    explicit SettingsRepository(platform::PreferencesStore &store, QObject *parent = nullptr)
        : QObject(parent)
        , _store(store) {}

    // An absent URL comes back as an empty string, so callers can't tell it from one stored as
    // empty.
    [[nodiscard]] QString serverURL() const {
        return _store.getString(settings_keys::serverUrl).value_or(QString());
    }
    [[nodiscard]] bool hasAcceptedEula() const {
        return _store.getBool(settings_keys::hasAcceptedEula).value_or(false);
    }
    // Unlike the other two flags this defaults to true: the Discord activity counts as enabled
    // until false has been stored.
    [[nodiscard]] bool discordRPCEnabled() const {
        return _store.getBool(settings_keys::discordRpcEnabled).value_or(true);
    }
    [[nodiscard]] bool dummySoundEnabled() const {
        return _store.getBool(settings_keys::dummySoundEnabled).value_or(false);
    }

    // The player's volume, 0…1; a stored value outside that range is brought into it.
    [[nodiscard]] double volume() const {
        return std::clamp(_store.getDouble(settings_keys::volume).value_or(1.0), 0.0, 1.0);
    }
    [[nodiscard]] bool songNotificationsEnabled() const {
        return _store.getBool(settings_keys::songNotificationsEnabled).value_or(true);
    }
    [[nodiscard]] bool continuousPlayEnabled() const {
        return _store.getBool(settings_keys::continuousPlayEnabled).value_or(false);
    }

    QCoro::Task<void> setVolume(double value) {
        return _store.setDouble(settings_keys::volume, std::clamp(value, 0.0, 1.0));
    }
    QCoro::Task<void> setSongNotificationsEnabled(bool value) {
        return _store.setBool(settings_keys::songNotificationsEnabled, value);
    }
    // Tells continuousPlayChanged once written, so that the player follows without a restart.
    QCoro::Task<void> setContinuousPlayEnabled(bool value) {
        const bool before = continuousPlayEnabled();
        QPointer<SettingsRepository> self(this);
        co_await _store.setBool(settings_keys::continuousPlayEnabled, value);
        if (self && before != value)
            Q_EMIT continuousPlayChanged(value);
    }
    [[nodiscard]] bool downloadQueueEnabled() const {
        return _store.getBool(settings_keys::downloadQueueEnabled).value_or(false);
    }
    [[nodiscard]] bool offlineLibraryEnabled() const {
        return _store.getBool(settings_keys::offlineLibraryEnabled).value_or(false);
    }
    [[nodiscard]] bool downloadResumeEnabled() const {
        return _store.getBool(settings_keys::downloadResumeEnabled).value_or(false);
    }

    // Not a coroutine itself, so it keeps no copy of the string. SettingsCubit's setter holds its
    // own in the coroutine frame while it awaits this task.
    QCoro::Task<void> setServerURL(const QString &value) {
        return _store.setString(settings_keys::serverUrl, value);
    }
    QCoro::Task<void> setHasAcceptedEula(bool value) {
        return _store.setBool(settings_keys::hasAcceptedEula, value);
    }
    QCoro::Task<void> setDiscordRPCEnabled(bool value) {
        return _store.setBool(settings_keys::discordRpcEnabled, value);
    }
    QCoro::Task<void> setDummySoundEnabled(bool value) {
        return _store.setBool(settings_keys::dummySoundEnabled, value);
    }

    QCoro::Task<void> setDownloadQueueEnabled(bool value) {
        return _store.setBool(settings_keys::downloadQueueEnabled, value);
    }
    QCoro::Task<void> setDownloadResumeEnabled(bool value) {
        return _store.setBool(settings_keys::downloadResumeEnabled, value);
    }

    QCoro::Task<void> setOfflineLibraryEnabled(bool value) {
        return _store.setBool(settings_keys::offlineLibraryEnabled, value);
    }

    [[nodiscard]] platform::PreferencesStore &store() const { return _store; }

Q_SIGNALS:
    void continuousPlayChanged(bool enabled);

private:
    // Shared with whoever calls store() and not owned, so it must outlive the repository.
    platform::PreferencesStore &_store;
};

} // namespace orvelle
