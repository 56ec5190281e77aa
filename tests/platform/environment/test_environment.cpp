// Proves the private desktop session the suite runs in: later tests rely on each part of it.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Checks the surroundings and no code of the program. When other suites fail too, a failure here
// points to the session they run in.
class TestEnvironment : public QObject {
    Q_OBJECT

private:
    // Returns the program's standard output, or an empty string when it does not finish within 20
    // s. In that case exitCode is left untouched, so callers start it at -1 to keep a failed run
    // from looking like exit code 0.
    static QString run(const QString &program, const QStringList &args, int *exitCode = nullptr) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(20000))
            return {};
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private Q_SLOTS:
    void sessionBusIsPrivate() {
        const auto bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus");
        // A private bus carries no desktop's media players.
        const QStringList names = bus.interface()->registeredServiceNames().value();
        for (const QString &n : names)
            QVERIFY2(!n.startsWith(QLatin1String("org.mpris.MediaPlayer2.")), qPrintable(n));
    }

    void keyringStoresAndReturnsASecret() {
        const auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());
        QProcess store;
        store.start(QStringLiteral("secret-tool"), {QStringLiteral("store"), QStringLiteral("--label=env"),
                                                    QStringLiteral("orvelle-env"), QStringLiteral("probe")});
        QVERIFY(store.waitForStarted());
        store.write("s3cret");
        // secret-tool reads the value from standard input up to its end, so without closing the
        // channel it would go on waiting.
        store.closeWriteChannel();
        QVERIFY(store.waitForFinished(20000));
        QCOMPARE(store.exitCode(), 0);
        int code = -1;
        // The output is compared untrimmed: it must be exactly what was stored.
        QCOMPARE(run(QStringLiteral("secret-tool"),
                     {QStringLiteral("lookup"), QStringLiteral("orvelle-env"), QStringLiteral("probe")},
                     &code),
                 QStringLiteral("s3cret"));
        // Takes the probe entry out of the keyring again, found by the same attribute.
        run(QStringLiteral("secret-tool"),
            {QStringLiteral("clear"), QStringLiteral("orvelle-env"), QStringLiteral("probe")});
    }

    void pulseAudioHasTheNullSinkAsDefault() {
        int code = -1;
        const QString out = run(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(out.trimmed(), QStringLiteral("orvelle_null"));
        const QString modules = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                              QStringLiteral("modules")});
        // The audio session tests need this module, as it sends the cork requests they wait for.
        QVERIFY(modules.contains(QLatin1String("module-role-cork")));
    }

    void homeAndXdgFoldersAreThrowAway() {
        // The checks compare a prefix, since the folder name goes on after the dot.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY2(data.startsWith(QLatin1String("/tmp/orvelle-test.")), qPrintable(data));
        QVERIFY(QDir::homePath().startsWith(QLatin1String("/tmp/orvelle-test.")));
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "test_environment.moc"
