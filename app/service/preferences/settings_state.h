/*
 * Carries all nine settings in one object without setters: the constructor fills it and the
 * getters read it. A change is made by copyWith, which builds a new shared, const object and
 * leaves this one alone. Code that still holds the earlier pointer therefore goes on reading one
 * consistent set of old values.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace orvelle {

// Snapshot of the user settings. No equality: every new snapshot is a change.
class SettingsState {
public:
    // The defaults of the last five match what SettingsRepository gives for an absent key:
    // notifications on, the other four off. The eight flags are adjacent bools, so two swapped
    // arguments still compile; keep to the declared order.
    SettingsState(QString serverURL, bool hasAcceptedEula, bool discordRPCEnabled, bool dummySoundEnabled,
                  bool songNotificationsEnabled = true, bool continuousPlayEnabled = false,
                  bool downloadQueueEnabled = false, bool downloadResumeEnabled = false,
                  bool offlineLibraryEnabled = false)
        : _serverURL(std::move(serverURL))
        , _hasAcceptedEula(hasAcceptedEula)
        , _discordRPCEnabled(discordRPCEnabled)
        , _dummySoundEnabled(dummySoundEnabled)
        , _songNotificationsEnabled(songNotificationsEnabled)
        , _continuousPlayEnabled(continuousPlayEnabled)
        , _downloadQueueEnabled(downloadQueueEnabled)
        , _downloadResumeEnabled(downloadResumeEnabled)
        , _offlineLibraryEnabled(offlineLibraryEnabled) {}

    // A reference into this snapshot, valid only while the snapshot lives.
    [[nodiscard]] const QString &serverURL() const { return _serverURL; }
    [[nodiscard]] bool hasAcceptedEula() const { return _hasAcceptedEula; }
    [[nodiscard]] bool discordRPCEnabled() const { return _discordRPCEnabled; }
    [[nodiscard]] bool dummySoundEnabled() const { return _dummySoundEnabled; }
    [[nodiscard]] bool songNotificationsEnabled() const { return _songNotificationsEnabled; }
    [[nodiscard]] bool continuousPlayEnabled() const { return _continuousPlayEnabled; }
    [[nodiscard]] bool downloadQueueEnabled() const { return _downloadQueueEnabled; }
    [[nodiscard]] bool downloadResumeEnabled() const { return _downloadResumeEnabled; }
    [[nodiscard]] bool offlineLibraryEnabled() const { return _offlineLibraryEnabled; }

    // An argument left at nullopt keeps the current value; false and an empty string are values
    // too and replace it. So copyWith(std::nullopt, std::nullopt, false) turns off
    // discordRPCEnabled alone.
    [[nodiscard]] std::shared_ptr<const SettingsState>
    copyWith(std::optional<QString> serverURL = std::nullopt,
             std::optional<bool> hasAcceptedEula = std::nullopt,
             std::optional<bool> discordRPCEnabled = std::nullopt,
             std::optional<bool> dummySoundEnabled = std::nullopt,
             std::optional<bool> songNotificationsEnabled = std::nullopt,
             std::optional<bool> continuousPlayEnabled = std::nullopt,
             std::optional<bool> downloadQueueEnabled = std::nullopt,
             std::optional<bool> downloadResumeEnabled = std::nullopt,
             std::optional<bool> offlineLibraryEnabled = std::nullopt) const {
        // Every field has to be passed on here: the last constructor parameters have defaults, so
        // one left out at the end would compile and drop back to its default on each copy.
        return std::make_shared<const SettingsState>(
            serverURL.value_or(_serverURL), hasAcceptedEula.value_or(_hasAcceptedEula),
            discordRPCEnabled.value_or(_discordRPCEnabled), dummySoundEnabled.value_or(_dummySoundEnabled),
            songNotificationsEnabled.value_or(_songNotificationsEnabled),
            continuousPlayEnabled.value_or(_continuousPlayEnabled),
            downloadQueueEnabled.value_or(_downloadQueueEnabled),
            downloadResumeEnabled.value_or(_downloadResumeEnabled),
            offlineLibraryEnabled.value_or(_offlineLibraryEnabled));
    }

private:
    QString _serverURL;
    // The flags have no initializers of their own; the constructor gives them their values.
    bool _hasAcceptedEula;
    bool _discordRPCEnabled;
    bool _dummySoundEnabled;
    bool _songNotificationsEnabled;
    bool _continuousPlayEnabled;
    bool _downloadQueueEnabled;
    bool _downloadResumeEnabled;
    bool _offlineLibraryEnabled;
};

} // namespace orvelle
