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

    // 3. Blur shaders are compiled at build time (qt_add_shaders); nothing to do here.
    // 4. Discord presence client: initialise.
    // [step 4]

    // 5–6. Settings.
    app->_preferences = require<platform::PreferencesStore>(services, "preferences store");
    app->_settingsRepository = std::make_unique<SettingsRepository>(*app->_preferences);
    app->_settingsCubit = std::make_unique<SettingsCubit>(*app->_settingsRepository);

    // 7. The shared HTTP client, its base address from the stored server address.
    app->_httpClient = std::make_unique<platform::HttpClient>();
    app->_httpClient->setBaseUrl(app->_settingsRepository->serverURL());

    // 8. Authentication.
    // [step 8]

    // 9. The request rule, in place before the first request is made.
    Application *self = app.get();
    app->_httpClient->addInterceptor([self](platform::HttpRequest &request) { self->applyRequestRule(request); });

    // 10–11. Server status; fetched (and awaited) only when a login is stored.
    // [step 10]
    // [step 11]

    // 12. Songs API, downloads, search.
    // [step 12]

    // 13. Library tree.
    // [step 13]

    // 14. Playlist contents.
    // [step 14]

    // 15. Cover art cache.
    // [step 15]

    // 16. Music requests.
    // [step 16]

    // 17. Audio engine.
    // [step 17]

    // 18. Player controller.
    // [step 18]

    // 19. Player and position state holders.
    // [step 19]

    // 20. OS media session with the handler builder; awaited until ready.
    // [step 20]

    co_return app;
}

void Application::applyRequestRule(platform::HttpRequest &request) const
{
    request.baseUrl = _settingsRepository->serverURL();
    // [authorization step]
}

void Application::startInterface(QQmlEngine &engine, QQuickView &view)
{
    // 21. The service scope: three services, then nine state holders, in this order.
    registerForQml("SettingsRepository", _settingsRepository.get());
    // [scope: services PlaylistRepository, ArtworkRepository]
    registerForQml("SettingsCubit", _settingsCubit.get());
    // [scope: state holders AuthCubit, PlaylistsCubit, ServerStatusCubit, SearchCubit, DownloadCubit,
    //  RequestsCubit, MusicPlayerCubit, PositionCubit]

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
