#include "app/main.h"
#include "host/main_window.h"
#include "host/register_generated_plugins.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QQuickStyle>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("net.quillmark.orvelle"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    orvelle::host::MainWindow window;
    orvelle::platform::ServiceRegistry registry;
    orvelle::host::registerGeneratedPlugins(registry, window);
    window.show();

    // Start-up failures end the program before the interface is shown.
    [](const orvelle::platform::ServiceRegistry &services, QQuickView &view) -> QCoro::Task<void> {
        try {
            co_await orvelle::appMain(services, view);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "orvelle: start-up failed: %s\n", e.what());
            QCoreApplication::exit(1);
        }
    }(registry, window);

    return app.exec();
}
