#include "app/main.h"
#include "app/drawing/renderer_choice.h"
#include "app/i18n/translations.h"
#include "host/main_window.h"
#include "host/register_generated_plugins.h"
#include "platform/desktop/single_instance.h"
#include "platform/preferences/preferences_store.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
void describeApplication();
std::optional<int> answerCommandLine(int &argc, char **argv);
int runWindow(QGuiApplication &app, orvelle::platform::SingleInstance &instance);
} // namespace

int main(int argc, char *argv[]) {
    if (const auto code = answerCommandLine(argc, argv))
        return *code;

    QGuiApplication app(argc, argv);
    describeApplication();
    orvelle::installTranslations(app);
    QGuiApplication::setDesktopFileName(QStringLiteral("net.quillmark.orvelle"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // One program per desktop session: a second start brings the first one's window forward.
    using orvelle::platform::SingleInstance;
    SingleInstance instance(QGuiApplication::desktopFileName(), QDBusConnection::sessionBus(),
                            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (const auto outcome = instance.claim(); outcome != SingleInstance::Outcome::first) {
        if (!instance.message().isEmpty())
            std::fprintf(stderr, "orvelle: %s\n", qPrintable(instance.message()));
        return outcome == SingleInstance::Outcome::activatedOther ? 0 : 1;
    }

    orvelle::chooseSceneGraphRenderer();
    const int code = runWindow(app, instance);
#if defined(__SANITIZE_ADDRESS__)
    // The window and all it drew with are gone. Look for leaks now: the application object takes
    // the platform's graphics libraries with it, and what they still hold would then read as
    // leaks without a name.
    __lsan_do_leak_check();
#endif
    return code;
}

namespace {

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvelle"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
}

// The program takes no arguments but --help and --version, which print and end it. They are
// answered without the windowing system, so that they work where it is not there (a terminal
// on another machine, a package check). Any other argument is an error.
std::optional<int> answerCommandLine(int &argc, char **argv) {
    if (argc <= 1)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    describeApplication();
    orvelle::installTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Plays the music of your own music server."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("main", "Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QCoreApplication::translate("main", "Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "orvelle: %s\n%s\n", qPrintable(message),
                     qPrintable(QCoreApplication::translate("main", "Try 'orvelle --help'.")));
        return 2;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QCoreApplication::translate("main", "Unexpected argument '%1'.")
                        .arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

int runWindow(QGuiApplication &app, orvelle::platform::SingleInstance &instance) {
    orvelle::host::MainWindow window;
    QObject::connect(&instance, &orvelle::platform::SingleInstance::activateRequested, &window,
                     &orvelle::host::MainWindow::bringForward);
    // Qt.quit() and Qt.exit() from the interface (the Quit key) end the program once the handler
    // that asked has returned.
    QObject::connect(window.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(window.engine(), &QQmlEngine::exit, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    orvelle::platform::ServiceRegistry registry;
    orvelle::host::registerGeneratedPlugins(registry, window);
    if (const auto store = registry.get<orvelle::platform::PreferencesStore>())
        window.rememberGeometryIn(*store);
    // For the start-up benchmark only: a line per frame, saying whether the interface was in it.
    if (qEnvironmentVariableIsSet("ORVELLE_BENCH_FRAMES")) {
        static std::atomic<bool> content{false};
        QObject::connect(&window, &QQuickView::statusChanged, &window,
                         [](QQuickView::Status status) { content = status == QQuickView::Ready; });
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::fprintf(stderr, "orvelle-frame %lld %d\n",
                             static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec, content ? 1 : 0);
            },
            Qt::DirectConnection);
    }
    window.show();

    // Start-up failures end the program before the interface is shown.
    [](const orvelle::platform::ServiceRegistry &services, QQuickView &view) -> QCoro::Task<void> {
        try {
            co_await orvelle::appMain(services, view);
        } catch (const std::exception &e) {
            const QString message = QCoreApplication::translate("main", "start-up failed: %1")
                                        .arg(QString::fromLocal8Bit(e.what()));
            std::fprintf(stderr, "orvelle: %s\n", qPrintable(message));
            QCoreApplication::exit(1);
        }
    }(registry, window);

    return app.exec();
}

} // namespace
