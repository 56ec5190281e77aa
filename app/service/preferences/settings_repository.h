/*
 * Maps each user setting to a key in the preferences store and supplies a default when the key is
 * absent. Nothing is cached here: every getter asks the store, and every setter returns the
 * store's own task, so the caller learns when the write ends or fails. The properties carry no
 * change signal, so QML bindings to them do not refresh after a write; SettingsCubit provides
 * that.
 */
#pragma once

#include "app/util/qml_singleton.h"
#include "platform/preferences/preferences_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

namespace settings_keys {
// These strings identify saved values. Renaming one makes an existing setting look absent, so its
// getter falls back to the default.
inline const QString serverUrl = QStringLiteral("server_url");
inline const QString hasAcceptedEula = QStringLiteral("has_accepted_eula");
inline const QString discordRpcEnabled = QStringLiteral("discord_rpc_enabled");
inline const QString dummySoundEnabled = QStringLiteral("dummy_sound_enabled");
inline const QString loggedInUser = QStringLiteral("logged_in_user");
} // namespace settings_keys

// The four user settings over the preferences store, each with its default when absent.
class SettingsRepository : public QObject, public QmlSingleton<SettingsRepository> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serverURL READ serverURL)
    Q_PROPERTY(bool hasAcceptedEula READ hasAcceptedEula)
    Q_PROPERTY(bool discordRPCEnabled READ discordRPCEnabled)
    Q_PROPERTY(bool dummySoundEnabled READ dummySoundEnabled)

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

    [[nodiscard]] platform::PreferencesStore &store() const { return _store; }

private:
    // Shared with whoever calls store() and not owned, so it must outlive the repository.
    platform::PreferencesStore &_store;
};

} // namespace orvelle
