#pragma once

#include "platform/registry/service_registry.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickView;

namespace orvelle {

namespace platform {
class HttpClient;
class PathProvider;
class PreferencesStore;
struct HttpRequest;
} // namespace platform

class SettingsRepository;
class SettingsCubit;

// Everything start-up builds, in construction order. Lives until the process ends.
class Application : public QObject {
    Q_OBJECT

public:
    ~Application() override;

    // Start-up up to the service scope: every service and state holder, in their fixed order.
    static QCoro::Task<std::unique_ptr<Application>> create(const platform::ServiceRegistry &services);

    // The remaining steps: the service scope for QML, the root app, the interface.
    void startInterface(QQmlEngine &engine, QQuickView &view);

    [[nodiscard]] platform::PreferencesStore &preferences() const { return *_preferences; }
    [[nodiscard]] SettingsRepository &settingsRepository() const { return *_settingsRepository; }
    [[nodiscard]] SettingsCubit &settingsCubit() const { return *_settingsCubit; }
    [[nodiscard]] platform::HttpClient &httpClient() const { return *_httpClient; }

    // Sets base address and authorization of every request from the current settings.
    void applyRequestRule(platform::HttpRequest &request) const;

private:
    Application() = default;

    std::shared_ptr<platform::PreferencesStore> _preferences;
    std::unique_ptr<SettingsRepository> _settingsRepository;
    std::unique_ptr<SettingsCubit> _settingsCubit;
    std::unique_ptr<platform::HttpClient> _httpClient;
};

// The entry the host calls once: start-up, then the interface inside `view`.
QCoro::Task<void> appMain(const platform::ServiceRegistry &services, QQuickView &view);

} // namespace orvelle
