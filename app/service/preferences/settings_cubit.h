#pragma once

#include "app/service/preferences/settings_repository.h"
#include "app/service/preferences/settings_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The user settings, the one object QML reads and writes them through. A write from QML is saved,
// then shown; one that cannot be saved is reported and leaves every setting as it was.
class SettingsCubit : public ORVELLE_STATE_HOLDER(SettingsState), public QmlSingleton<SettingsCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serverURL READ serverURL WRITE requestServerURL NOTIFY stateChanged)
    Q_PROPERTY(bool hasAcceptedEula READ hasAcceptedEula WRITE requestHasAcceptedEula NOTIFY stateChanged)
    Q_PROPERTY(
        bool discordRPCEnabled READ discordRPCEnabled WRITE requestDiscordRPCEnabled NOTIFY stateChanged)
    Q_PROPERTY(
        bool dummySoundEnabled READ dummySoundEnabled WRITE requestDummySoundEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool songNotificationsEnabled READ songNotificationsEnabled WRITE
                   requestSongNotificationsEnabled NOTIFY stateChanged)
    // "Continue with the next song"; off, the queue holds the one song started.
    Q_PROPERTY(bool continuousPlayEnabled READ continuousPlayEnabled WRITE requestContinuousPlayEnabled NOTIFY
                   stateChanged)
    Q_PROPERTY(bool downloadQueueEnabled READ downloadQueueEnabled WRITE requestDownloadQueueEnabled NOTIFY
                   stateChanged)
    Q_PROPERTY(bool downloadResumeEnabled READ downloadResumeEnabled WRITE requestDownloadResumeEnabled NOTIFY
                   stateChanged)
    Q_PROPERTY(bool offlineLibraryEnabled READ offlineLibraryEnabled WRITE requestOfflineLibraryEnabled NOTIFY
                   stateChanged)

public:
    explicit SettingsCubit(SettingsRepository &repository, QObject *parent = nullptr);

    [[nodiscard]] QString serverURL() const { return state()->serverURL(); }
    [[nodiscard]] bool hasAcceptedEula() const { return state()->hasAcceptedEula(); }
    [[nodiscard]] bool discordRPCEnabled() const { return state()->discordRPCEnabled(); }
    [[nodiscard]] bool dummySoundEnabled() const { return state()->dummySoundEnabled(); }
    [[nodiscard]] bool songNotificationsEnabled() const { return state()->songNotificationsEnabled(); }
    [[nodiscard]] bool continuousPlayEnabled() const { return state()->continuousPlayEnabled(); }
    [[nodiscard]] bool downloadQueueEnabled() const { return state()->downloadQueueEnabled(); }
    [[nodiscard]] bool downloadResumeEnabled() const { return state()->downloadResumeEnabled(); }
    [[nodiscard]] bool offlineLibraryEnabled() const { return state()->offlineLibraryEnabled(); }

    // Each persists first and emits afterwards; a failed write emits nothing and is rethrown.
    QCoro::Task<void> setServerURL(QString value);
    QCoro::Task<void> setHasAcceptedEula(bool value);
    QCoro::Task<void> setDiscordRPCEnabled(bool value);
    QCoro::Task<void> setDummySoundEnabled(bool value);
    QCoro::Task<void> setSongNotificationsEnabled(bool value);
    QCoro::Task<void> setContinuousPlayEnabled(bool value);
    QCoro::Task<void> setDownloadQueueEnabled(bool value);
    QCoro::Task<void> setDownloadResumeEnabled(bool value);
    QCoro::Task<void> setOfflineLibraryEnabled(bool value);

    // The properties' writers, which do not wait. A failed write emits saveFailed and the state
    // once more, unchanged, so that a control that moved ahead of it (a switch) goes back.
    void requestServerURL(const QString &value);
    void requestHasAcceptedEula(bool value);
    void requestDiscordRPCEnabled(bool value);
    void requestDummySoundEnabled(bool value);
    void requestSongNotificationsEnabled(bool value);
    void requestContinuousPlayEnabled(bool value);
    void requestDownloadQueueEnabled(bool value);
    void requestDownloadResumeEnabled(bool value);
    void requestOfflineLibraryEnabled(bool value);

Q_SIGNALS:
    // The text to show: "Could not save the setting: " and what the file system said.
    void saveFailed(const QString &message);

private:
    QCoro::Task<void> writeFromQml(QCoro::Task<void> write);

    SettingsRepository &_repository;
};

} // namespace orvelle
