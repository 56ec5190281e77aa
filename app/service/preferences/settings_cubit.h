#pragma once

#include "app/service/preferences/settings_repository.h"
#include "app/service/preferences/settings_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class SettingsCubit : public ORVELLE_STATE_HOLDER(SettingsState), public QmlSingleton<SettingsCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serverURL READ serverURL NOTIFY stateChanged)
    Q_PROPERTY(bool hasAcceptedEula READ hasAcceptedEula NOTIFY stateChanged)
    Q_PROPERTY(bool discordRPCEnabled READ discordRPCEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool dummySoundEnabled READ dummySoundEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool songNotificationsEnabled READ songNotificationsEnabled NOTIFY stateChanged)
    // "Continue with the next song"; off, the queue holds the one song started.
    Q_PROPERTY(bool continuousPlayEnabled READ continuousPlayEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool downloadQueueEnabled READ downloadQueueEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool downloadResumeEnabled READ downloadResumeEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool offlineLibraryEnabled READ offlineLibraryEnabled NOTIFY stateChanged)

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

    // For screens, which do not wait for the outcome.
    Q_INVOKABLE void requestServerURL(const QString &value);
    Q_INVOKABLE void requestHasAcceptedEula(bool value);
    Q_INVOKABLE void requestDiscordRPCEnabled(bool value);
    Q_INVOKABLE void requestDummySoundEnabled(bool value);
    Q_INVOKABLE void requestSongNotificationsEnabled(bool value);
    Q_INVOKABLE void requestContinuousPlayEnabled(bool value);
    Q_INVOKABLE void requestDownloadQueueEnabled(bool value);
    Q_INVOKABLE void requestDownloadResumeEnabled(bool value);
    Q_INVOKABLE void requestOfflineLibraryEnabled(bool value);

private:
    SettingsRepository &_repository;
};

} // namespace orvelle
