// The Discord IPC client against a local stand-in that speaks the protocol.
#include "platform/audio/audio_test_support.h"
#include "platform/discord/discord_fake.h"
#include "platform/discord/discord_rpc.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvelle::platform::DiscordActivity;
using orvelle::platform::DiscordRpc;
using orvelle::test::FakeDiscord;

class TestDiscordRpc : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _runtime;

    QString socketPath(int n) const { return _runtime.filePath(QStringLiteral("discord-ipc-%1").arg(n)); }

    // An activity that uses each field the handshake test compares. The two timestamps are in
    // milliseconds and lie 337000 apart, a track of 5:37.
    static DiscordActivity listening() {
        DiscordActivity activity;
        activity.type = DiscordActivity::Type::listening;
        activity.details = QStringLiteral("Blue in Green");
        activity.startTimestamp = 1700000000000;
        activity.endTimestamp = 1700000337000;
        activity.largeImage = QStringLiteral("http://127.0.0.1:8080/api/images/covers/al-1/hq");
        activity.largeText = QStringLiteral("Miles Davis \u2013 Blue in Green");
        activity.buttons = {
            {QStringLiteral("\u266C Play on Orvelle"), QStringLiteral("https://orvelle.example")}};
        return activity;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_runtime.isValid());
        // The client looks for sockets below these two folders. The runtime folder is the
        // temporary one and TMPDIR names a folder that is not created, so nothing is found but
        // what a test puts there.
        qputenv("XDG_RUNTIME_DIR", _runtime.path().toUtf8());
        qputenv("TMPDIR", _runtime.filePath(QStringLiteral("none")).toUtf8());
    }

    void cleanup() {
        // The tests use the indexes 0 and 1. Removing the entries keeps a leftover, such as the
        // plain file of staleEntryIsSkipped, from showing up in noDiscordRunning.
        for (int i = 0; i < 3; ++i)
            QFile::remove(socketPath(i));
    }

    void socketsAreTriedWhereDiscordListens() {
        const QStringList paths = DiscordRpc::candidateSocketPaths();
        // The runtime folder comes first, with its ten indexes in rising order.
        QCOMPARE(paths.first(), socketPath(0));
        QCOMPARE(paths.at(9), socketPath(9));
        // Flatpak and Snap give their apps a subfolder of the runtime folder, where the socket
        // then lies.
        QVERIFY(
            paths.contains(_runtime.filePath(QStringLiteral("app/com.discordapp.Discord/discord-ipc-0"))));
        QVERIFY(paths.contains(_runtime.filePath(QStringLiteral("snap.discord/discord-ipc-3"))));
        QVERIFY(paths.contains(QStringLiteral("/tmp/discord-ipc-9")));
        // /tmp is tried after the whole runtime folder, and also when TMPDIR points elsewhere.
        QVERIFY(paths.indexOf(socketPath(9)) < paths.indexOf(QStringLiteral("/tmp/discord-ipc-0")));
    }

    void handshakeThenActivity() {
        FakeDiscord discord;
        QVERIFY(discord.listen(socketPath(0)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("1318239204561829888"));
        // Created after initialize(), so the count of one below belongs to the connection alone.
        QSignalSpy connected(&rpc, &DiscordRpc::connectedChanged);
        QVERIFY(orvelle::test::wait(rpc.connectToDiscord()));
        QVERIFY(rpc.isConnected());
        QCOMPARE(connected.size(), 1);

        QCOMPARE(discord.frames.size(), 1);
        QCOMPARE(discord.frames[0].opcode, 0u);
        // The extra parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(discord.frames[0].json, (QJsonObject{{"v", 1}, {"client_id", "1318239204561829888"}}));

        rpc.setActivity(listening());
        QTRY_COMPARE(discord.frames.size(), 2);
        const auto &frame = discord.frames[1];
        QCOMPARE(frame.opcode, 1u);
        QCOMPARE(frame.json.value("cmd").toString(), QStringLiteral("SET_ACTIVITY"));
        // The nonce is made by the client and cannot be foretold, so it only has to be there.
        QVERIFY(!frame.json.value("nonce").toString().isEmpty());
        const QJsonObject args = frame.json.value("args").toObject();
        QCOMPARE(args.value("pid").toInteger(), QCoreApplication::applicationPid());
        // The whole object is compared, so a surplus key fails as much as a missing one. Type 2 is
        // Discord's number for listening.
        const QJsonObject expected{
            {"type", 2},
            {"details", "Blue in Green"},
            {"timestamps", QJsonObject{{"start", qint64(1700000000000)}, {"end", qint64(1700000337000)}}},
            {"assets", QJsonObject{{"large_image", "http://127.0.0.1:8080/api/images/covers/al-1/hq"},
                                   {"large_text", QStringLiteral("Miles Davis \u2013 Blue in Green")}}},
            {"buttons", QJsonArray{QJsonObject{{"label", QStringLiteral("\u266C Play on Orvelle")},
                                               {"url", "https://orvelle.example"}}}}};
        QCOMPARE(args.value("activity").toObject(), expected);
        // Timestamps travel as integers, not as floating point.
        QVERIFY(discord.rawPayloads().at(1).contains("\"end\":1700000337000"));

        rpc.disconnectFromDiscord();
        QVERIFY(!rpc.isConnected());
        QTRY_COMPARE(discord.frames.size(), 3);
        QCOMPARE(discord.frames[2].opcode, 2u);
    }

    void pingIsAnsweredWithPong() {
        FakeDiscord discord;
        QVERIFY(discord.listen(socketPath(0)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        QVERIFY(orvelle::test::wait(rpc.connectToDiscord()));
        // Opcode 3 is a ping. The answer is a pong, opcode 4, that has to carry the same payload
        // back.
        discord.send(3, R"({"nonce":"p-1"})");
        QTRY_COMPARE(discord.frames.size(), 2);
        QCOMPARE(discord.frames[1].opcode, 4u);
        QCOMPARE(discord.frames[1].json, (QJsonObject{{"nonce", "p-1"}}));
        QVERIFY(rpc.isConnected());
    }

    // A leftover file that is no socket is skipped for the next candidate.
    void staleEntryIsSkipped() {
        // A plain file under the first candidate's name: connecting to it fails, and the search
        // has to go on to index 1.
        QFile stale(socketPath(0));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        FakeDiscord discord;
        QVERIFY(discord.listen(socketPath(1)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        QVERIFY(orvelle::test::wait(rpc.connectToDiscord()));
        QCOMPARE(discord.connections, 1);
    }

    void serverGoingAwayDisconnects() {
        FakeDiscord discord;
        QVERIFY(discord.listen(socketPath(0)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        QVERIFY(orvelle::test::wait(rpc.connectToDiscord()));
        // Created after connecting, so it counts only the change caused by the drop.
        QSignalSpy connected(&rpc, &DiscordRpc::connectedChanged);
        discord.dropClient();
        QTRY_VERIFY(!rpc.isConnected());
        QCOMPARE(connected.size(), 1);
        rpc.setActivity(listening()); // only logged
        QVERIFY(orvelle::test::wait(rpc.connectToDiscord()));
        QCOMPARE(discord.connections, 2);
    }

    void unansweredHandshakeIsNoConnection() {
        FakeDiscord discord;
        // The socket is accepted but READY stays out, so the client has to give up by itself and
        // report false.
        discord.answerHandshake = false;
        QVERIFY(discord.listen(socketPath(0)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        QVERIFY(!orvelle::test::wait(rpc.connectToDiscord()));
        QVERIFY(!rpc.isConnected());
    }

    void nothingIsSentWithoutAConnection() {
        FakeDiscord discord;
        QVERIFY(discord.listen(socketPath(0)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        rpc.setActivity(listening());
        // Gives a connection attempt that should not happen the time to arrive and be counted.
        QTest::qWait(100);
        QCOMPARE(discord.connections, 0);

        // Without an application id the attempt fails before a socket is opened, although a
        // listener is there.
        DiscordRpc uninitialised;
        QVERIFY(!orvelle::test::wait(uninitialised.connectToDiscord()));
        QCOMPARE(discord.connections, 0);
    }

    void noDiscordRunning() {
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        // With no socket at any candidate the result is false, not an exception, and an activity
        // set afterwards does no harm.
        QVERIFY(!orvelle::test::wait(rpc.connectToDiscord()));
        rpc.setActivity(listening());
        rpc.dispose();
        QVERIFY(!rpc.isInitialized());
    }

    void oversizedFrameDisconnects() {
        FakeDiscord discord;
        QVERIFY(discord.listen(socketPath(0)));
        DiscordRpc rpc;
        rpc.initialize(QStringLiteral("42"));
        QVERIFY(orvelle::test::wait(rpc.connectToDiscord()));
        discord.send(1, QByteArray("{}")); // a frame without evt is ignored
        QVERIFY(rpc.isConnected());
        // The header announces 2 MiB, more than the client accepts in one frame. It has to drop
        // the connection instead of gathering the payload.
        discord.send(1, QByteArray(2 * 1024 * 1024, ' '));
        QTRY_VERIFY(!rpc.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestDiscordRpc)
#include "test_discord_rpc.moc"
