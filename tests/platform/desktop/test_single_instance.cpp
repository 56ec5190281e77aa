// One program per desktop session. The claims of later starts run in child processes (this
// executable with "--child"), so this process keeps serving the bus while they ask it to show its
// window; the real program is started too, under an X server, where the focus can be read from
// outside.
#include "platform/desktop/single_instance.h"
#include "support/x_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>

using orvelle::platform::SingleInstance;

namespace {

QString testId() {
    return QStringLiteral("net.quillmark.OrvelleTest%1").arg(QCoreApplication::applicationPid());
}

// Child: claims as a start of the program would and says how it went.
int child(const QStringList &args) {
    SingleInstance instance(args.at(0), QDBusConnection::sessionBus(), args.at(1));
    switch (instance.claim()) {
    case SingleInstance::Outcome::first:
        std::printf("first\n");
        break;
    case SingleInstance::Outcome::activatedOther:
        std::printf("activated\n");
        break;
    case SingleInstance::Outcome::otherRunning:
        std::printf("running: %s\n", qPrintable(instance.message()));
        break;
    }
    return 0;
}

struct ChildResult {
    bool finished = false;
    QString out;
};

// Waits with the event loop running, so this process can answer the child's call.
ChildResult runChild(const QString &lockFolder, const QProcessEnvironment &env,
                     const QString &id = testId()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), id, lockFolder});
    ChildResult result;
    result.finished = QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000);
    result.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return result;
}

QProcessEnvironment withoutBus() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    return env;
}

bool nameHasOwner(const QString &name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

std::optional<QString> run(const QString &program, const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The real program with settings of its own in `home`, killed with this object if still running.
class Program {
public:
    Program(QProcessEnvironment env, const QTemporaryDir &home, const QString &runtimeFolder) {
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(var), home.filePath(QString::fromLatin1(var)));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        _env = env;
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool start() {
        process.setProcessEnvironment(_env);
        process.start(QStringLiteral(ORVELLE_EXECUTABLE), QStringList());
        return process.waitForStarted();
    }
    [[nodiscard]] const QProcessEnvironment &environment() const { return _env; }

    QProcess process;

private:
    QProcessEnvironment _env;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir _locks;

private Q_SLOTS:
    void objectPath_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << QStringLiteral("net.quillmark.orvelle")
                                 << QStringLiteral("/net/quillmark/orvelle");
        QTest::newRow("dash") << QStringLiteral("org.example.my-app")
                              << QStringLiteral("/org/example/my_app");
    }
    void objectPath() {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QCOMPARE(SingleInstance::objectPathFor(id), path);
    }

    // The first start owns the name; the next one asks it to come forward, passing on what its
    // launcher gave it, and ends; the first then shows the next start's window request.
    void secondStartActivatesTheFirst() {
        SingleInstance first(testId(), QDBusConnection::sessionBus(), _locks.path());
        QSignalSpy activated(&first, &SingleInstance::activateRequested);
        QCOMPARE(first.claim(), SingleInstance::Outcome::first);
        QVERIFY(nameHasOwner(testId()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-1"));
        const ChildResult second = runChild(_locks.path(), env);
        QVERIFY(second.finished);
        QCOMPARE(second.out, QStringLiteral("activated"));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toMap().value(QStringLiteral("activation-token")).toString(),
                 QStringLiteral("token-1"));
        // Still the owner, for the start after.
        QVERIFY(nameHasOwner(testId()));
    }

    void openAndActionsAreRefused() {
        SingleInstance first(testId(), QDBusConnection::sessionBus(), _locks.path());
        QCOMPARE(first.claim(), SingleInstance::Outcome::first);
        QDBusConnection client =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
        const auto guard = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("client")); });
        const QString path = SingleInstance::objectPathFor(testId());
        auto open = QDBusMessage::createMethodCall(
            testId(), path, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
        open << QStringList{QStringLiteral("file:///etc/passwd")} << QVariantMap();
        const QDBusMessage openReply = client.call(open, QDBus::BlockWithGui);
        QCOMPARE(openReply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        auto action = QDBusMessage::createMethodCall(
            testId(), path, QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        action << QStringLiteral("quit") << QVariantList() << QVariantMap();
        QCOMPARE(client.call(action, QDBus::BlockWithGui).errorName(),
                 QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    }

    // The name goes with the instance: the next start is the first again.
    void nameAndLockAreReleased() {
        {
            SingleInstance first(testId(), QDBusConnection::sessionBus(), _locks.path());
            QCOMPARE(first.claim(), SingleInstance::Outcome::first);
        }
        QTRY_VERIFY(!nameHasOwner(testId()));
        const ChildResult next = runChild(_locks.path(), QProcessEnvironment::systemEnvironment());
        QVERIFY(next.finished);
        QCOMPARE(next.out, QStringLiteral("first"));
    }

    // Without a session bus the lock file decides, and the second start says why it ends.
    void withoutBusTheLockFileDecides() {
        QDBusConnection none(QStringLiteral("no bus"));
        QVERIFY(!none.isConnected());
        {
            SingleInstance first(testId(), none, _locks.path());
            QCOMPARE(first.claim(), SingleInstance::Outcome::first);
            const ChildResult second = runChild(_locks.path(), withoutBus());
            QVERIFY(second.finished);
            QCOMPARE(second.out,
                     QStringLiteral("running: Orvelle is already running. Without a session bus its "
                                    "window cannot be brought forward."));
            // An instance on the bus sees one that runs without it.
            const ChildResult onBus = runChild(_locks.path(), QProcessEnvironment::systemEnvironment());
            QVERIFY(onBus.finished);
            QCOMPARE(onBus.out,
                     QStringLiteral("running: Orvelle is already running outside this desktop session."));
            QVERIFY(!nameHasOwner(testId()));
        }
        const ChildResult after = runChild(_locks.path(), withoutBus());
        QVERIFY(after.finished);
        QCOMPARE(after.out, QStringLiteral("first"));
    }

    // The real program, twice without a bus: the second start ends at once with the reason.
    void realProgramWithoutBus() {
        QTemporaryDir home;
        QProcessEnvironment env = withoutBus();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Program first(env, home, _locks.path());
        first.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(first.start());
        // Its lock is taken before its window is made.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_locks.filePath(QStringLiteral("net.quillmark.orvelle.lock"))),
                                 30000);
        Program second(env, home, _locks.path());
        QVERIFY(second.start());
        QVERIFY(second.process.waitForFinished(20000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 1);
        QVERIFY2(second.process.readAllStandardError().contains("orvelle: Orvelle is already running."),
                 "the second start did not say why it ended");
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // The real program under an X server: a second start ends at once with success, and the first
    // window has the keyboard focus again.
    void realProgramSecondStartFocusesTheFirst() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xvfb.isEmpty() && !xdotool.isEmpty(), "Xvfb and xdotool are needed (scripts/bootstrap)");
        const orvelle::test::XServer server(xvfb, 260 + int(QCoreApplication::applicationPid() % 200));
        const QString display = server.display();
        QVERIFY2(!display.isEmpty(), "no X server could be started");

        QTemporaryDir home;
        QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
        xEnv.insert(QStringLiteral("DISPLAY"), display);
        xEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        xEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QVERIFY(!nameHasOwner(QStringLiteral("net.quillmark.orvelle")));
        Program first(xEnv, home, _locks.path());
        first.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(first.start());
        const QProcessEnvironment &env = first.environment();
        const std::optional<QString> windows =
            run(xdotool,
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(first.process.processId())},
                env);
        QVERIFY2(windows, "the program showed no window");
        const QString window = windows->split(u'\n', Qt::SkipEmptyParts).value(0);
        QVERIFY(nameHasOwner(QStringLiteral("net.quillmark.orvelle")));

        // The focus elsewhere (the screen's root window), then the second start. The pointer moves
        // over the window afterwards: without a window manager the X server takes a focus request
        // only when it is newer than the last focus change, and the program's notion of "now" is
        // the time of the last event it saw.
        const std::optional<QString> root =
            run(xdotool,
                {QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("0"),
                 QStringLiteral("--name"), QStringLiteral("")},
                env);
        QVERIFY(root);
        QVERIFY(run(xdotool, {QStringLiteral("windowfocus"), root->split(u'\n').value(0)}, env));
        QTRY_VERIFY(run(xdotool, {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, env) != window);
        for (const char *at : {"300", "310"}) {
            QVERIFY(run(xdotool,
                        {QStringLiteral("mousemove"), QString::fromLatin1(at), QString::fromLatin1(at)},
                        env));
            QTest::qWait(100);
        }

        Program second(xEnv, home, _locks.path());
        QVERIFY(second.start());
        QVERIFY(second.process.waitForFinished(20000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(first.process.state(), QProcess::Running);
        QTRY_COMPARE_WITH_TIMEOUT(run(xdotool, {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, env),
                                  std::optional<QString>(window), 10000);
    }
};

int main(int argc, char **argv) {
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return child(app.arguments().mid(2));
    }
    QGuiApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_single_instance.moc"
