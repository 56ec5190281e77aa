// A login stored by an older start with its token in the settings file, on a desktop whose keyring
// cannot take the token: the token leaves the file all the same, and the settings screen says that
// the login must be entered again.
#include "app/service/api/auth/auth_cubit.h"
#include "support/ui_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::UiApp;

class TestSettingsWithoutKeyring : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private Q_SLOTS:
    void tokenInTheFileIsRemovedAndTheScreenAsksForALogIn() {
        const QString folder = _dir.filePath(QStringLiteral("old-start"));
        // The entry as an older start wrote it, the token inside.
        UiApp::prepare(folder, QStringLiteral("http://127.0.0.1:9"),
                       UiApp::loginEntry(QStringLiteral("user-tester"), QStringLiteral("legacy-secret")));
        UiApp ui(folder);
        QVERIFY(ui.start());

        QFile file(folder + QStringLiteral("/settings.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY2(!onDisk.contains("legacy-secret") && !onDisk.contains("token"), onDisk.constData());
        QCOMPARE(ui.app().authCubit().kindName(), QStringLiteral("AuthInitial"));

        ui.click(QStringLiteral("navDestination3"));
        QTRY_VERIFY(ui.item(QStringLiteral("settingsScreen")));
        QQuickItem *row = ui.item(QStringLiteral("loginRow"));
        QVERIFY(row);
        QCOMPARE(UiApp::itemIn(row, QStringLiteral("rowTitle"))->property("text").toString(),
                 QStringLiteral("Log in"));
        QCOMPARE(UiApp::itemIn(row, QStringLiteral("rowSubtitle"))->property("text").toString(),
                 QStringLiteral("The keyring could not take the saved login; please log in again."));
        ui.screenshot(QStringLiteral("settings-login-dropped.png"));
    }
};

int main(int argc, char *argv[]) {
    // The session bus address is read once per process, at its first use: it points nowhere from
    // the start, so the keyring cannot be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvelle-test-bus");
    QGuiApplication app(argc, argv);
    TestSettingsWithoutKeyring test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_without_keyring.moc"
