/*
 * Holds one immutable set of user settings. A change never alters an existing snapshot: copyWith
 * builds a new shared one, so a receiver may hold on to an older snapshot while newer ones are
 * published.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace orvelle {

// Snapshot of the four user settings. No equality: every new snapshot is a change.
class SettingsState {
public:
    SettingsState(QString serverURL, bool hasAcceptedEula, bool discordRPCEnabled, bool dummySoundEnabled)
        : _serverURL(std::move(serverURL))
        , _hasAcceptedEula(hasAcceptedEula)
        , _discordRPCEnabled(discordRPCEnabled)
        , _dummySoundEnabled(dummySoundEnabled) {}

    [[nodiscard]] const QString &serverURL() const { return _serverURL; }
    [[nodiscard]] bool hasAcceptedEula() const { return _hasAcceptedEula; }
    [[nodiscard]] bool discordRPCEnabled() const { return _discordRPCEnabled; }
    [[nodiscard]] bool dummySoundEnabled() const { return _dummySoundEnabled; }

    [[nodiscard]] std::shared_ptr<const SettingsState>
    copyWith(std::optional<QString> serverURL = std::nullopt,
             std::optional<bool> hasAcceptedEula = std::nullopt,
             std::optional<bool> discordRPCEnabled = std::nullopt,
             std::optional<bool> dummySoundEnabled = std::nullopt) const {
        // Absence, not falseness, means "keep". copyWith(std::nullopt, false) clears the EULA flag
        // and leaves the other three fields as they were, and an empty string that is given does
        // replace the URL.
        return std::make_shared<const SettingsState>(
            serverURL.value_or(_serverURL), hasAcceptedEula.value_or(_hasAcceptedEula),
            discordRPCEnabled.value_or(_discordRPCEnabled), dummySoundEnabled.value_or(_dummySoundEnabled));
    }

private:
    QString _serverURL;
    // The flags have no initializers here; the constructor demands all four values, so the
    // defaults stay in SettingsRepository alone.
    bool _hasAcceptedEula;
    bool _discordRPCEnabled;
    bool _dummySoundEnabled;
};

} // namespace orvelle
