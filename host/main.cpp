#include "app/main.h"
#include "host/main_window.h"
#include "host/register_generated_plugins.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("net.quillmark.orvelle"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    orvelle::host::MainWindow window;
    // Qt.quit() and Qt.exit() from the interface (the Quit key) end the program once the handler
    // that asked has returned.
    QObject::connect(window.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(window.engine(), &QQmlEngine::exit, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    orvelle::platform::ServiceRegistry registry;
    orvelle::host::registerGeneratedPlugins(registry, window);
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
