/*
 * Checks that a login token never ends up in the settings file when the desktop keyring is out of
 * reach. main() points the session bus at a socket that does not exist, then one test tries a new
 * login and the other opens a settings file that already holds a token in plain text. Both look at
 * the auth state and at the raw bytes on disk.
 */
#include "api_harness.h"

#include "app/service/api/auth/auth_cubit.h"

#include <QCoreApplication>

using namespace orvelle;
using namespace orvelle::test;

// The desktop keyring cannot be reached: the session bus points nowhere for this whole process.
class TestAuthWithoutKeyring : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    ReferenceServer _server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(_server.start(), qPrintable(_server.errorString())); }

    void loginFailsAndStoresNothing() {
        ApiHarness h(LoginPlace{_tmp.filePath(QStringLiteral("a.json"))}, _server.baseUrl());
        AuthCubit cubit(*h.auth);
        QCoro::waitFor(cubit.login(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthError"));
        QVERIFY2(cubit.message().startsWith(QStringLiteral(
                     "Exception: Cannot store the login token in the keyring: The desktop keyring")),
                 qPrintable(cubit.message()));
        QVERIFY(!h.store->contains(settings_keys::loggedInUser));
        // Neither the store nor the repository's memory may keep a user whose token could not be
        // stored.
        QVERIFY(!h.auth->loggedInUser());
        // Nothing fell back to the settings file.
        QFile file(h.store->filePath());
        if (file.open(QIODevice::ReadOnly))
            QVERIFY(!file.readAll().contains("token"));
    }

    void oldEntryWithTokenLeavesTheFileWhenTheKeyringCannotTakeIt() {
        const QString place = _tmp.filePath(QStringLiteral("b.json"));
        const QString entry = QStringLiteral(R"({"id":"user-tester","username":"tester","token":"legacy"})");
        {
            // The inner scope ends this store before the harness opens the same file, so the
            // harness reads the entry from disk as a restarted program would.
            platform::PreferencesStore store(place);
            QCoro::waitFor(store.setString(settings_keys::loggedInUser, entry));
        }
        // The harness constructor waits for auth->load(), so the old entry has been dealt with by
        // the next line.
        ApiHarness h(LoginPlace{place}, _server.baseUrl());
        // The token is not kept in plain text: the login goes with it and must be entered again.
        QVERIFY(!h.store->contains(settings_keys::loggedInUser));
        QVERIFY(h.auth->loginDropped());
        AuthCubit cubit(*h.auth);
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthInitial"));
        QVERIFY(cubit.loginDropped());
        QVERIFY(!h.auth->loggedInUser());
        QFile file(place);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY2(!onDisk.contains("legacy") && !onDisk.contains("token"), onDisk.constData());
    }
};

int main(int argc, char **argv) {
    // Must come before anything connects to the session bus, because Qt reads the address when it
    // first connects and keeps that connection. Hence a main() of its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvelle-test-bus");
    QCoreApplication app(argc, argv);
    TestAuthWithoutKeyring test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_auth_without_keyring.moc"
