/*
 * Exercises the keychain wrapper against a real keyring over the session bus: round trips, the
 * absence of plain text on disk, and the wording of failures. The asynchronous tasks are driven
 * from ordinary test functions by wait(), which spins a local event loop until capture() has
 * recorded a value or an exception. Two of the tests need a different bus, so they run this same
 * executable again with a marker environment variable. The child takes the branch guarded by that
 * marker, and the parent judges it by exit code and printed output.
 */
#include "platform/keychain/keychain.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>
#include <qt6keychain/keychain.h>

using orvelle::platform::Keychain;
using orvelle::platform::KeychainException;

namespace {

// Awaits the task and turns either outcome into plain data for wait(), so no exception leaves this
// coroutine. The task is taken by value and so lives in the coroutine frame across suspension. For
// void, value may be null, because that branch never touches it.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *done,
                      QEventLoop *loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            value->emplace(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    // Quitting a loop that is not running yet has no lasting effect, which is why done is set
    // first and checked by wait().
    loop->quit();
}

// Placeholder for void results, since std::optional<void> is ill-formed.
struct Nothing {};

// QCoro::waitFor never returns when the task throws; this one rethrows.
template <typename T> T wait(QCoro::Task<T> task) {
    using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;
    // The coroutine holds pointers to these four locals. They stay valid because wait() does not
    // leave before done is set.
    QEventLoop loop;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    // QCoro tasks start running at once, so the whole operation may already be over when this
    // initialiser returns.
    const QCoro::Task<> runner = [&] {
        if constexpr (std::is_void_v<T>) {
            return capture<void>(std::move(task), nullptr, &error, &done, &loop);
        } else {
            return capture<T>(std::move(task), &value, &error, &done, &loop);
        }
    }();
    // A task that finished without suspending has already called quit(); entering the loop then
    // would block forever.
    if (!done) {
        loop.exec();
    }
    // Must come before the value is read: after an exception the optional is empty.
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

// Whether any file below dir holds the text.
bool anyFileContains(const QString &dir, const QByteArray &text) {
    // Hidden entries are included because settings commonly sit in dot folders such as .config;
    // symbolic links are left out.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // The comparison is on raw bytes, and a file that cannot be opened is passed over.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
            return true;
        }
    }
    return false;
}

// Stands in for the keyring's password dialog on a private bus: counts the dialogs the keyring
// daemon asks for and turns each one down, as a person pressing Cancel would.
class RefusingPrompter : public QDBusVirtualObject {
public:
    // Counts every message that reaches the object, whatever its method, so tests compare two
    // readings rather than rely on an absolute number.
    int asked = 0;
    QString introspect(const QString & /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        ++asked;
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                 QStringLiteral("cancelled")));
        // True tells Qt D-Bus that the message has been dealt with, so it adds no error reply of
        // its own.
        return true;
    }
};

// The keyring daemon on a private bus with no default keyring, or with a locked one.
bool secretServiceAnswers() {
    // Only the kind of reply matters here: an error gives false, which lets callers poll until the
    // daemon is up.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"))
        << QStringLiteral("default"));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Returns the object path behind the "default" alias, where "/" means that no collection has it.
// An error reply carries no object path and yields an empty string, which is not "/", so callers
// check secretServiceAnswers() first.
QString defaultCollection() {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"))
        << QStringLiteral("default"));
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storesReplacesAndRemoves() {
        const Keychain keychain(QStringLiteral("OrvelleTest"));
        // A fresh key per run, so the first read finds nothing even if an earlier run left an
        // entry behind.
        const QString key = QStringLiteral("token-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString first =
            QStringLiteral("first-secret-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Accents, a symbol, spaces and braces check that text beyond ASCII survives the round
        // trip.
        const QString second = QStringLiteral("second sécret ✓ ") + QUuid::createUuid().toString();

        QCOMPARE(wait(keychain.read(key)), std::nullopt);
        wait(keychain.write(key, first));
        QCOMPARE(wait(keychain.read(key)), first);
        wait(keychain.write(key, second));
        QCOMPARE(wait(keychain.read(key)), second);

        // Another service does not see it.
        QCOMPARE(wait(Keychain(QStringLiteral("OrvelleOther")).read(key)), std::nullopt);

        wait(keychain.remove(key));
        QCOMPARE(wait(keychain.read(key)), std::nullopt);
        wait(keychain.remove(key)); // absent is fine
    }

    // The secret lives in the keyring only, never in a settings file of ours.
    void neverWritesPlainText() {
        const Keychain keychain;
        QCOMPARE(keychain.service(), QStringLiteral("Orvelle"));
        const QString key = QStringLiteral("plain-check");
        // Plain ASCII, so the Latin-1 conversions below are exact and a UTF-8 file would hold the
        // same bytes. The random part ties a match to this run.
        const QByteArray secret = "never-on-disk-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        wait(keychain.write(key, QString::fromLatin1(secret)));
        // Proves the secret really was stored; otherwise finding it in no file would mean nothing.
        QCOMPARE(wait(keychain.read(key)), QString::fromLatin1(secret));
        for (const auto location : {QStandardPaths::GenericConfigLocation,
                                    QStandardPaths::GenericDataLocation, QStandardPaths::HomeLocation}) {
            const QString dir = QStandardPaths::writableLocation(location);
            // The keyring daemon keeps its own (encrypted) files under the data folder.
            QVERIFY2(!anyFileContains(dir, secret), qPrintable(dir));
        }
        wait(keychain.remove(key));
    }

    // Without a reachable session bus there is no store: a readable failure, no fallback.
    void failsWithoutKeyring() {
        // Child branch: it runs with the unreachable bus address that the parent sets below.
        if (qEnvironmentVariableIsSet("ORVELLE_KEYCHAIN_CHILD")) {
            try {
                wait(Keychain().write(QStringLiteral("k"), QStringLiteral("child-secret")));
                QFAIL("the write succeeded without a keyring");
            } catch (const KeychainException &e) {
                QVERIFY2(!e.message().contains(QStringLiteral("child-secret")), qPrintable(e.message()));
                QVERIFY2(e.message().startsWith(QStringLiteral("The desktop keyring is not available: ")),
                         qPrintable(e.message()));
                // The parent looks for this marker as proof that the catch branch was reached,
                // which an exit code of 0 alone would not show.
                qInfo("KEYCHAIN-ERROR:%s", qPrintable(e.message()));
            }
            return;
        }
        // The session bus address is read once per process, hence a child.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELLE_KEYCHAIN_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        child.setProcessEnvironment(env);
        // Naming the function makes the child run this one test instead of the whole suite.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("failsWithoutKeyring")});
        QVERIFY(child.waitForFinished(120000));
        const QString output =
            QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        // Qt Test exits with the number of failures, so 0 means that the child's checks held.
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("KEYCHAIN-ERROR:")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("child-secret")), qPrintable(output));
    }

    // A keyring without a default keyring (a fresh account that never logged in graphically) or with a
    // locked one: the program asks the keyring to create or unlock it, and when the person declines,
    // says so in words rather than with the bus's object paths.
    void failsInWordsWithoutAnUnlockedKeyring_data() {
        // The child builds this table too; the parent picks one row there by its tag.
        QTest::addColumn<bool>("locked");
        QTest::newRow("no default keyring") << false;
        QTest::newRow("locked default keyring") << true;
    }
    void failsInWordsWithoutAnUnlockedKeyring() {
        QFETCH(bool, locked);
        // Child branch, running inside the private bus session that the parent starts at the end
        // of this function.
        if (qEnvironmentVariableIsSet("ORVELLE_KEYCHAIN_PRIVATE")) {
            RefusingPrompter prompter;
            QDBusConnection bus = QDBusConnection::sessionBus();
            // The object is registered before the service name, so a caller that sees the name
            // finds something behind it. SubPath also routes paths below this one to the prompter.
            QVERIFY(bus.registerVirtualObject(QStringLiteral("/org/gnome/keyring/Prompter"), &prompter,
                                              QDBusConnection::SubPath));
            QVERIFY(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));
            if (locked) {
                // A login keyring made with a password, then locked.
                QProcess daemon;
                daemon.start(QStringLiteral("gnome-keyring-daemon"),
                             {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                              QStringLiteral("--daemonize")});
                QVERIFY(daemon.waitForStarted());
                // The daemon reads the password from standard input up to its end, so the channel
                // has to be closed before waiting.
                daemon.write("throw-away");
                daemon.closeWriteChannel();
                QVERIFY(daemon.waitForFinished(60000));
                // Both conditions are needed: while the daemon gives errors, defaultCollection()
                // is empty and would already differ from "/".
                QTRY_VERIFY_WITH_TIMEOUT(secretServiceAnswers() && defaultCollection() != QStringLiteral("/"),
                                         30000);
                const QDBusMessage lock = bus.call(
                    QDBusMessage::createMethodCall(
                        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"))
                    << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(defaultCollection())}));
                QVERIFY2(lock.type() == QDBusMessage::ReplyMessage, qPrintable(lock.errorMessage()));
            } else {
                // Started by the bus on first use, with an empty data folder.
                QTRY_VERIFY_WITH_TIMEOUT(secretServiceAnswers(), 30000);
                QCOMPARE(defaultCollection(), QStringLiteral("/"));
            }

            // What the keyring library alone does.
            QKeychain::WritePasswordJob plain(QStringLiteral("OrvelleTest"));
            // The job is on the stack, so it must not delete itself when it finishes.
            plain.setAutoDelete(false);
            // Keeps the library from storing the text unencrypted, so a missing keyring shows up
            // as an error.
            plain.setInsecureFallback(false);
            plain.setKey(QStringLiteral("k"));
            plain.setTextData(QStringLiteral("child-secret"));
            QEventLoop loop;
            // Connected before start() so that the finished signal cannot be missed.
            connect(&plain, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
            plain.start();
            loop.exec();
            QVERIFY(plain.error() != QKeychain::NoError);
            // Baseline for the last check: if the library alone caused 1 request, the write below
            // must bring the count to at least 2.
            const int askedByTheLibrary = prompter.asked;

            try {
                wait(Keychain(QStringLiteral("OrvelleTest"))
                         .write(QStringLiteral("k"), QStringLiteral("child-secret")));
                QFAIL("the write succeeded without an unlocked keyring");
            } catch (const KeychainException &e) {
                const QString expected =
                    locked ? QStringLiteral("No unlocked keyring is available: the default keyring is "
                                            "locked, and it was not unlocked")
                           : QStringLiteral("No unlocked keyring is available: the desktop "
                                            "keyring has no default keyring, and none was created");
                QCOMPARE(e.message(), expected);
                QVERIFY2(!e.message().contains(QStringLiteral("/org/")), qPrintable(e.message()));
            }
            // The program asked for the keyring's own dialog beyond what the library did.
            QVERIFY2(prompter.asked > askedByTheLibrary,
                     qPrintable(QStringLiteral("%1 > %2").arg(prompter.asked).arg(askedByTheLibrary)));
            // Ends the child here; going on would start another nested session.
            return;
        }
        // A private bus and keyring daemon with their own empty folders, so the suite's keyring is
        // never touched.
        QTemporaryDir home;
        // The folder is declared before the child process, so it is removed only after that
        // process object is gone.
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELLE_KEYCHAIN_PRIVATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home.path());
        // Each variable gets a folder of its own name, so XDG_DATA_HOME points to XDG_DATA_HOME
        // inside the temporary home. Access is limited to the owner, as a runtime directory
        // requires.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(dir));
            QFile::setPermissions(dir,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), dir);
        }
        // Inherited values would lead the child back to the real bus, display or keyring daemon.
        // dbus-run-session sets a new bus address itself.
        for (const char *name :
             {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL"}) {
            env.remove(QString::fromLatin1(name));
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The "--" ends the options of dbus-run-session. The last argument has the form
        // function:tag, for example "failsInWordsWithoutAnUnlockedKeyring:locked default keyring",
        // so the child runs just the current row.
        child.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("failsInWordsWithoutAnUnlockedKeyring:") +
                         QString::fromUtf8(QTest::currentDataTag())});
        // 240 seconds leaves room for the child's own waits of 60 and 30 seconds.
        QVERIFY(child.waitForFinished(240000));
        const QString output = QString::fromUtf8(child.readAll());
        // The PASS line is required as well, because a run that skipped the test would also exit
        // with 0.
        QVERIFY2(child.exitCode() == 0 &&
                     output.contains(QStringLiteral("PASS   : TestKeychain::failsInWords")),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("child-secret")), qPrintable(output));
    }
};

// Creates a QCoreApplication, which the event loops need, without requiring a display; the
// private-bus child has its display variables removed.
QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
