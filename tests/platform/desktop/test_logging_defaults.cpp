// The platform's log areas as a user's start meets them: quiet below warnings unless
// QT_LOGGING_RULES asks for an area. Each case runs in a child process (this executable with
// "--child"), since Qt reads the rules from the environment once, at start.
#include "platform/discord/discord_rpc.h"
#include "platform/logging.h"

#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace orvelle::platform;

namespace {

const QList<const QLoggingCategory *> &categories() {
    static const QList<const QLoggingCategory *> all{
        &lcAudio(), &lcDiscord(), &lcPrefs(), &lcMediaSession(), &lcMpris(), &lcArtworkCache(), &lcDesktop()};
    return all;
}

// Child: one line per area with the levels it lets through, then a Discord connection attempt with
// no Discord anywhere, which logs its debug line when the rules let it.
int child() {
    for (const QLoggingCategory *c : categories())
        std::printf("%s %d%d%d\n", c->categoryName(), c->isDebugEnabled(), c->isInfoEnabled(),
                    c->isWarningEnabled());
    std::fflush(stdout);
    DiscordRpc rpc;
    rpc.initialize(QStringLiteral("1"));
    return QCoro::waitFor(rpc.connectToDiscord()) ? 1 : 0;
}

} // namespace

class TestLoggingDefaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void levels_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("debugAreas");
        const QStringList none;
        QStringList all;
        for (const QLoggingCategory *c : categories())
            all << QString::fromLatin1(c->categoryName());
        QTest::newRow("default") << QString() << none;
        QTest::newRow("discord") << QStringLiteral("orvelle.discord.debug=true")
                                 << QStringList{QStringLiteral("orvelle.discord")};
        QTest::newRow("mpris") << QStringLiteral("orvelle.media_session.mpris.debug=true")
                               << QStringList{QStringLiteral("orvelle.media_session.mpris")};
        QTest::newRow("every area") << QStringLiteral("orvelle.*.debug=true") << all;
    }

    void levels() {
        QFETCH(QString, rules);
        QFETCH(QStringList, debugAreas);
        // No Discord socket anywhere it looks, and no logging configuration file of the user's.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *var : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP", "XDG_CONFIG_HOME"})
            env.insert(QString::fromLatin1(var), dir.path());
        env.remove(QStringLiteral("QT_LOGGING_CONF"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);

        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());

        QStringList expected;
        for (const QLoggingCategory *c : categories()) {
            const QString name = QString::fromLatin1(c->categoryName());
            // A debug rule lets debug lines through; info lines stay off without their own rule.
            expected << name + (debugAreas.contains(name) ? QStringLiteral(" 101") : QStringLiteral(" 001"));
        }
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts), expected);
        QCOMPARE(err.contains(QStringLiteral("Discord is not running")),
                 debugAreas.contains(QStringLiteral("orvelle.discord")));
        if (debugAreas.isEmpty())
            QVERIFY2(!err.contains(QStringLiteral("orvelle.")), qPrintable(err));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--child"))
        return child();
    TestLoggingDefaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_logging_defaults.moc"
