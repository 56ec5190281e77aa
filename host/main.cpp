#include "app/main.h"
#include "host/main_window.h"
#include "host/register_generated_plugins.h"
#include "platform/desktop/single_instance.h"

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

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
int runWindow(QGuiApplication &app, orvelle::platform::SingleInstance &instance);
} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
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
