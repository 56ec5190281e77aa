/*
 * Exercises the keychain wrapper against the desktop keyring of the running session, through Qt
 * Test. The keychain calls return coroutine tasks, so each test passes them to a blocking helper
 * that spins a local event loop and hands back the result or rethrows the exception. The tests
 * cover the round trip of a secret, a search of the user's folders for its bytes, and the error
 * raised when the session bus cannot be reached. That last test runs this same executable again as
 * a child process with a changed environment.
 */
#include "platform/keychain/keychain.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

using orvelle::platform::Keychain;
using orvelle::platform::KeychainException;

namespace {

// Awaits the task and reports through pointers into the caller's stack frame, so the caller must
// stay blocked until done is set. Exceptions are stored rather than left in the coroutine, where
// wait would not see them.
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
    loop->quit();
}

// Takes the place of void in wait, because std::optional<void> is ill-formed.
struct Nothing {};

// QCoro::waitFor never returns when the task throws; this one rethrows.
template <typename T> T wait(QCoro::Task<T> task) {
    using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;
    QEventLoop loop;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    // The lambda is not a coroutine itself; it only picks the capture call, so nothing in the
    // coroutine refers to the lambda after it returns.
    const QCoro::Task<> runner = [&] {
        if constexpr (std::is_void_v<T>) {
            return capture<void>(std::move(task), nullptr, &error, &done, &loop);
        } else {
            return capture<T>(std::move(task), &value, &error, &done, &loop);
        }
    }();
    // A task that finishes without suspending has already called quit, which has no effect on a
    // loop that is not running. Entering exec then would block forever.
    if (!done) {
        loop.exec();
    }
    // Must come before the value is read: after an exception the optional is still empty.
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

// Whether any file below dir holds the text.
bool anyFileContains(const QString &dir, const QByteArray &text) {
    // Hidden entries are included because settings often live in dot folders.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storesReplacesAndRemoves() {
        const Keychain keychain(QStringLiteral("OrvelleTest"));
        // A fresh UUID keeps entries left by earlier runs from breaking the first read, which
        // expects nothing.
        const QString key = QStringLiteral("token-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString first =
            QStringLiteral("first-secret-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The accent, check mark and spaces show that non-ASCII text survives the round trip.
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
        // Random per run, so a match on disk can only come from this write. Its characters are all
        // ASCII, which makes the Latin-1 conversion lossless.
        const QByteArray secret = "never-on-disk-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        wait(keychain.write(key, QString::fromLatin1(secret)));
        QCOMPARE(wait(keychain.read(key)), QString::fromLatin1(secret));
        // The config and data folders are listed beside home because XDG variables can place them
        // outside it. The scan runs while the secret is still stored.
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
        // Only the child has this variable set. It takes this branch and returns, which also stops
        // it from starting a child of its own.
        if (qEnvironmentVariableIsSet("ORVELLE_KEYCHAIN_CHILD")) {
            try {
                wait(Keychain().write(QStringLiteral("k"), QStringLiteral("child-secret")));
                QFAIL("the write succeeded without a keyring");
            } catch (const KeychainException &e) {
                QVERIFY2(!e.message().contains(QStringLiteral("child-secret")), qPrintable(e.message()));
                QVERIFY2(e.message().startsWith(QStringLiteral("The desktop keyring is not available: ")),
                         qPrintable(e.message()));
                // This marker tells the parent that the child really reached the catch block.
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
        // The argument names the single test function to run, so the child skips the others.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("failsWithoutKeyring")});
        QVERIFY(child.waitForFinished(120000));
        const QString output =
            QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        // Qt Test exits with the number of failed tests, so zero means the child's checks passed.
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("KEYCHAIN-ERROR:")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("child-secret")), qPrintable(output));
    }
};

// Creates a QCoreApplication, which the event loops and applicationFilePath need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
