#include "app/main.h"

#include "app/service/preferences/settings_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/http/http_client.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <stdexcept>

namespace orvelle {

namespace {

template <typename T> std::shared_ptr<T> require(const platform::ServiceRegistry &services, const char *what)
{
    auto s = services.get<T>();
    if (!s)
        throw std::runtime_error(std::string("Native service not registered: ") + what);
    return s;
}

void registerForQml(const char *name, QObject *object)
{
    qmlRegisterSingletonInstance("Orvelle.Services", 1, 0, name, object);
}

} // namespace

Application::~Application() = default;

QCoro::Task<std::unique_ptr<Application>> Application::create(const platform::ServiceRegistry &services)
{
    std::unique_ptr<Application> app(new Application());

    // 2. The app support directory, always with a trailing slash, created before anything uses it.
    const auto paths = require<platform::PathProvider>(services, "path provider");
    QString support = paths->applicationSupportDirectory();
    if (!support.endsWith(QLatin1Char('/')))
        support += QLatin1Char('/');
    if (!QDir().mkpath(support))
        throw std::runtime_error("Cannot create the application support directory " + support.toStdString());
    setAppSupportDirectory(support);

    // 5–6. Settings.
    app->_preferences = require<platform::PreferencesStore>(services, "preferences store");
    app->_settingsRepository = std::make_unique<SettingsRepository>(*app->_preferences);
    app->_settingsCubit = std::make_unique<SettingsCubit>(*app->_settingsRepository);

    // 7. The shared HTTP client, its base address from the stored server address.
    app->_httpClient = std::make_unique<platform::HttpClient>();
    app->_httpClient->setBaseUrl(app->_settingsRepository->serverURL());

    // 9. The request rule, in place before the first request is made.
    Application *self = app.get();
    app->_httpClient->addInterceptor([self](platform::HttpRequest &request) { self->applyRequestRule(request); });

    co_return app;
}

void Application::applyRequestRule(platform::HttpRequest &request) const
{
    request.baseUrl = _settingsRepository->serverURL();
}

void Application::startInterface(QQmlEngine &engine, QQuickView &view)
{
    // 21. The service scope: three services, then nine state holders, in this order.
    registerForQml("SettingsRepository", _settingsRepository.get());
    registerForQml("SettingsCubit", _settingsCubit.get());

    // 22–23. The root app.
    Q_UNUSED(engine);
    view.setSource(QUrl(QStringLiteral("qrc:/Orvelle/qml/Main.qml")));
}

QCoro::Task<void> appMain(const platform::ServiceRegistry &services, QQuickView &view)
{
    auto app = co_await Application::create(services);
    app->setParent(qApp); // lives until the process ends
    app->startInterface(*view.engine(), view);
    app.release();
}

} // namespace orvelle
