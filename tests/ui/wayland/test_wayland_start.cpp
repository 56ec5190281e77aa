// The program as a Wayland client (run_under_weston.sh starts a headless weston for it): with a
// login stored by an earlier run, the window comes up on the compositor and shows the library.
#include "support/ui_app.h"

#include "app/service/api/auth/auth_repository.h"
#include "platform/keychain/keychain.h"
#include "reference_server_process.h"

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

class TestWaylandStart : public QObject {
    Q_OBJECT

    ReferenceServer _server;
    QTemporaryDir _dir;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
    }

    void storedLoginShowsTheLibrary() {
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        const std::unique_ptr<UiApp> started =
            UiApp::startLoggedIn(_dir.filePath(QStringLiteral("wayland")), _server.baseUrl(), token);
        QVERIFY(started);
        UiApp &ui = *started;
        // The compositor has mapped the window: it is exposed, at the size asked for.
        QTRY_VERIFY(ui.view().isExposed());
        QCOMPARE(ui.view().size(), QSize(1120, 780));

        const auto rowTitles = [&ui] {
            QStringList out;
            for (int i = 0;; ++i) {
                QQuickItem *row = ui.item(QStringLiteral("libraryRow%1").arg(i));
                if (!row)
                    return out;
                out.append(text(UiApp::itemIn(row, QStringLiteral("rowTitle"))));
            }
        };
        QTRY_COMPARE_WITH_TIMEOUT(
            rowTitles(), (QStringList{"Rock", "Empty Folder", "All Formats", "Edge Cases", "Empty Playlist"}),
            20000);
        ui.screenshot(QStringLiteral("wayland-library.png"));
    }
};

QTEST_MAIN(TestWaylandStart)
#include "test_wayland_start.moc"
