#include "app/service/preferences/settings_cubit.h"

#include "app/util/detach.h"

namespace orvelle {

SettingsCubit::SettingsCubit(SettingsRepository &repository, QObject *parent)
    : StateHolder(std::make_shared<const SettingsState>(
                      repository.serverURL(), repository.hasAcceptedEula(), repository.discordRPCEnabled(),
                      repository.dummySoundEnabled(), repository.songNotificationsEnabled(),
                      repository.continuousPlayEnabled(), repository.downloadQueueEnabled(),
                      repository.downloadResumeEnabled(), repository.offlineLibraryEnabled()),
                  parent)
    , _repository(repository) {}

QCoro::Task<void> SettingsCubit::setServerURL(QString value) {
    co_await _repository.setServerURL(value);
    emitState(state()->copyWith(value));
}

QCoro::Task<void> SettingsCubit::setHasAcceptedEula(bool value) {
    co_await _repository.setHasAcceptedEula(value);
    emitState(state()->copyWith(std::nullopt, value));
}

QCoro::Task<void> SettingsCubit::setDiscordRPCEnabled(bool value) {
    co_await _repository.setDiscordRPCEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, value));
}

QCoro::Task<void> SettingsCubit::setDummySoundEnabled(bool value) {
    co_await _repository.setDummySoundEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, value));
}

QCoro::Task<void> SettingsCubit::setSongNotificationsEnabled(bool value) {
    co_await _repository.setSongNotificationsEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, value));
}

QCoro::Task<void> SettingsCubit::setContinuousPlayEnabled(bool value) {
    co_await _repository.setContinuousPlayEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, value));
}

void SettingsCubit::requestServerURL(const QString &value) {
    detach(setServerURL(value));
}
void SettingsCubit::requestHasAcceptedEula(bool value) {
    detach(setHasAcceptedEula(value));
}
void SettingsCubit::requestDiscordRPCEnabled(bool value) {
    detach(setDiscordRPCEnabled(value));
}
void SettingsCubit::requestDummySoundEnabled(bool value) {
    detach(setDummySoundEnabled(value));
}
void SettingsCubit::requestSongNotificationsEnabled(bool value) {
    detach(setSongNotificationsEnabled(value));
}
void SettingsCubit::requestContinuousPlayEnabled(bool value) {
    detach(setContinuousPlayEnabled(value));
}

QCoro::Task<void> SettingsCubit::setDownloadQueueEnabled(bool value) {
    co_await _repository.setDownloadQueueEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, value));
}

void SettingsCubit::requestDownloadQueueEnabled(bool value) {
    detach(setDownloadQueueEnabled(value));
}

QCoro::Task<void> SettingsCubit::setDownloadResumeEnabled(bool value) {
    co_await _repository.setDownloadResumeEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, value));
}

void SettingsCubit::requestDownloadResumeEnabled(bool value) {
    detach(setDownloadResumeEnabled(value));
}

QCoro::Task<void> SettingsCubit::setOfflineLibraryEnabled(bool value) {
    co_await _repository.setOfflineLibraryEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, value));
}

void SettingsCubit::requestOfflineLibraryEnabled(bool value) {
    detach(setOfflineLibraryEnabled(value));
}

} // namespace orvelle
