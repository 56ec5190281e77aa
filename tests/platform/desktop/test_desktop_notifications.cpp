// The song notification client against a notification server on the test session bus that speaks
// the real interface (org.freedesktop.Notifications), and against none.
#include "platform/desktop/desktop_notifications.h"
#include "support/fake_notification_server.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvelle::platform::DesktopNotification;
using orvelle::platform::DesktopNotifications;

using orvelle::test::FakeNotificationServer;

class TestDesktopNotifications : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _cover;
    std::unique_ptr<FakeNotificationServer> _server;

    static bool show(DesktopNotifications &notifications, DesktopNotification notification) {
        QCoro::waitFor(notifications.show(std::move(notification)));
        return true;
    }

    void startServer() {
        _server = std::make_unique<FakeNotificationServer>();
        QVERIFY(_server->start());
    }

    void stopServer() { _server.reset(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _cover = _dir.filePath(QStringLiteral("cover with space.png"));
        QFile file(_cover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not looked at");
    }

    // Runs first: the test bus has no notification server. Nothing is shown, nothing fails, and a
    // server that comes later is used.
    void withoutAServer() {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications")));
        DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QSignalSpy failed(&notifications, &DesktopNotifications::failed);
        QVERIFY(show(notifications, {QStringLiteral("Song"), QStringLiteral("Artist"), {}}));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(notifications.currentId(), 0u);

        startServer();
        QVERIFY(show(notifications, {QStringLiteral("Song"), QStringLiteral("Artist"), {}}));
        QCOMPARE(_server->calls.size(), 1);
        QVERIFY(notifications.currentId() != 0);
        stopServer();
    }

    void withoutASessionBus() {
        DesktopNotifications notifications(QDBusConnection(QStringLiteral("never connected")),
                                           QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QSignalSpy failed(&notifications, &DesktopNotifications::failed);
        QVERIFY(show(notifications, {QStringLiteral("Song"), QStringLiteral("Artist"), {}}));
        QCOMPARE(failed.size(), 1);
    }

    // Each notification replaces the one before; what is sent is the song's texts, the cover as a
    // file address and the program's desktop entry.
    void replacesThePreviousOne() {
        startServer();
        DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QVERIFY(show(notifications,
                     {QStringLiteral("First"), QStringLiteral("Someone"), QUrl::fromLocalFile(_cover)}));
        QCOMPARE(_server->calls.size(), 1);
        const auto &first = _server->calls.first();
        QCOMPARE(first.appName, QStringLiteral("Orvelle"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("First"));
        QCOMPARE(first.body, QStringLiteral("Someone"));
        QCOMPARE(first.hints.value(QStringLiteral("image-path")).toString(),
                 QUrl::fromLocalFile(_cover).toString(QUrl::FullyEncoded));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("net.quillmark.orvelle"));
        const uint id = notifications.currentId();
        QVERIFY(id != 0);

        // A cover that is not a local file, or not there, is left out.
        for (const QUrl &image : {QUrl(QStringLiteral("https://example.org/cover.png")),
                                  QUrl::fromLocalFile(_dir.filePath(QStringLiteral("gone.png")))}) {
            QVERIFY(show(notifications, {QStringLiteral("Next"), QStringLiteral("Someone"), image}));
            QCOMPARE(_server->calls.last().replacesId, id);
            QVERIFY(!_server->calls.last().hints.contains(QStringLiteral("image-path")));
        }
        QCOMPARE(notifications.currentId(), id);
        QCOMPARE(_server->onScreen.size(), 1);

        // Closed by the person: the next one is new.
        _server->closeByPerson(id);
        QTRY_COMPARE(notifications.currentId(), 0u);
        QVERIFY(show(notifications, {QStringLiteral("Again"), QStringLiteral("Someone"), {}}));
        QCOMPARE(_server->calls.last().replacesId, 0u);
        QCOMPARE(_server->onScreen.size(), 1);
        stopServer();
    }

    // Several asked for at once: each waits for the one before to have its id, only the newest of
    // those waiting goes out, and there is never more than one on screen.
    void quickChangesLeaveOne() {
        startServer();
        DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QSignalSpy shown(&notifications, &DesktopNotifications::shown);
        for (int i = 0; i < 5; ++i)
            notifications.show({QStringLiteral("Song %1").arg(i), QStringLiteral("Someone"), {}});
        QTRY_COMPARE(shown.size(), 2);
        QTest::qWait(100);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(_server->calls.size(), 2);
        QCOMPARE(_server->calls.at(0).summary, QStringLiteral("Song 0"));
        QCOMPARE(_server->calls.at(1).summary, QStringLiteral("Song 4"));
        QCOMPARE(_server->calls.at(1).replacesId, shown.at(0).at(0).toUInt());
        QCOMPARE(_server->onScreen.size(), 1);
        stopServer();
    }

    // Names from outside are shown as written: escaped for a server that reads markup in the
    // body, passed as they are to one that does not.
    void namesAreNeverMarkup_data() {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        QTest::newRow("server reads markup") << true << QStringLiteral("Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;");
        QTest::newRow("plain server") << false << QStringLiteral("Tom & <b>Jerry</b>");
    }

    void namesAreNeverMarkup() {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        startServer();
        if (!markup)
            _server->capabilities = {QStringLiteral("body")};
        DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QVERIFY(
            show(notifications, {QStringLiteral("<i>Song</i>"), QStringLiteral("Tom & <b>Jerry</b>"), {}}));
        QCOMPARE(_server->calls.last().summary, QStringLiteral("<i>Song</i>"));
        QCOMPARE(_server->calls.last().body, body);
        stopServer();
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
