/*
 * Holds the user's settings as an immutable state for the screens and saves changes through the
 * repository. Each setter waits for the repository's write and only then emits a copy of the state
 * with the new value, so a write that throws leaves the state as it was. The request methods start
 * a setter without waiting and pass its task to writeFromQml, which turns a failed write into
 * saveFailed.
 */
#include "app/service/preferences/settings_cubit.h"

#include "app/util/detach.h"

#include <QCoreApplication>
#include <QPointer>

namespace orvelle {

// The arguments go by position, and most are bool, so a swapped pair would compile; copyWith in
// the setters relies on the same order.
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
    // The value's place picks the setting, and std::nullopt leaves a field unchanged: here one is
    // skipped to reach the second, the accepted EULA.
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

// A QCoro task starts running when it is created, so the setter is already under way here. An
// exception it throws is held in the task and comes out at the co_await below.
QCoro::Task<void> SettingsCubit::writeFromQml(QCoro::Task<void> write) {
    QPointer<SettingsCubit> self(this);
    QString reason;
    try {
        co_await std::move(write);
        // On success the setter has emitted the new state itself, so nothing is left to do.
        co_return;
    } catch (const platform::PreferencesWriteError &e) {
        // Copied because the exception is gone once the handler ends.
        reason = e.reason();
    }
    if (!self)
        co_return;
    // The state still holds the old value. It is emitted as a new object so that a control already
    // showing the refused value can go back.
    emitState(std::make_shared<const SettingsState>(*state()));
    Q_EMIT saveFailed(
        QCoreApplication::translate("SettingsCubit", "Could not save the setting: %1").arg(reason));
}

void SettingsCubit::requestServerURL(const QString &value) {
    detach(writeFromQml(setServerURL(value)));
}
void SettingsCubit::requestHasAcceptedEula(bool value) {
    detach(writeFromQml(setHasAcceptedEula(value)));
}
void SettingsCubit::requestDiscordRPCEnabled(bool value) {
    detach(writeFromQml(setDiscordRPCEnabled(value)));
}
void SettingsCubit::requestDummySoundEnabled(bool value) {
    detach(writeFromQml(setDummySoundEnabled(value)));
}
void SettingsCubit::requestSongNotificationsEnabled(bool value) {
    detach(writeFromQml(setSongNotificationsEnabled(value)));
}
void SettingsCubit::requestContinuousPlayEnabled(bool value) {
    detach(writeFromQml(setContinuousPlayEnabled(value)));
}

QCoro::Task<void> SettingsCubit::setDownloadQueueEnabled(bool value) {
    co_await _repository.setDownloadQueueEnabled(value);
    // Six fields are skipped, so the value lands in the seventh, the download queue.
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, value));
}

void SettingsCubit::requestDownloadQueueEnabled(bool value) {
    detach(writeFromQml(setDownloadQueueEnabled(value)));
}

QCoro::Task<void> SettingsCubit::setDownloadResumeEnabled(bool value) {
    co_await _repository.setDownloadResumeEnabled(value);
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, value));
}

void SettingsCubit::requestDownloadResumeEnabled(bool value) {
    detach(writeFromQml(setDownloadResumeEnabled(value)));
}

QCoro::Task<void> SettingsCubit::setOfflineLibraryEnabled(bool value) {
    co_await _repository.setOfflineLibraryEnabled(value);
    // Eight fields are skipped to reach the ninth and last; a new setting would go after it, here
    // and in the constructor.
    emitState(state()->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, value));
}

void SettingsCubit::requestOfflineLibraryEnabled(bool value) {
    detach(writeFromQml(setOfflineLibraryEnabled(value)));
}

} // namespace orvelle
