// Song notifications: the real player playing generated songs, the notification client on the
// test session bus, and a notification server there that speaks the real interface.
#include "app/presence/song_notifier.h"
#include "platform/desktop/desktop_notifications.h"
#include "player_fixture.h"
#include "support/fake_notification_server.h"

#include <QDBusConnection>
#include <QSignalSpy>

using orvelle::MusicPlayerController;
using orvelle::SongNotifier;
using orvelle::platform::DesktopNotifications;
using orvelle::test::FakeNotificationServer;
using orvelle::test::PlayerRig;
using orvelle::test::PlayerWorld;
using orvelle::test::wait;

class TestSongNotifier : public QObject {
    Q_OBJECT

    PlayerWorld _world;
    orvelle::Song _a, _b;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_world.start());
        _a = PlayerWorld::song(QStringLiteral("a"), QStringLiteral("album-a"), _world.toneA,
                               QStringLiteral("flac"));
        _b = PlayerWorld::song(QStringLiteral("b"), QStringLiteral("album-b"), _world.toneB,
                               QStringLiteral("mp3"));
    }

    // A song change while the window is not active shows one notification with the song's title,
    // artist and cover, replacing the one before; none while the window is active, with the
    // setting off, or when the same song starts again.
    void notifiesSongChangesInTheBackground() {
        FakeNotificationServer server;
        QVERIFY(server.start());
        PlayerRig rig(_world);
        DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QSignalSpy shown(&notifications, &DesktopNotifications::shown);
        bool active = false;
        SongNotifier notifier(*rig.controller, rig.settings, &notifications, [&] { return active; });

        wait(rig.controller->playSong(_a, QString()));
        QTRY_COMPARE(shown.size(), 1);
        const auto &first = server.calls.first();
        QCOMPARE(first.summary, _a.title);
        QCOMPARE(first.body, _a.artist);
        QCOMPARE(first.replacesId, 0u);
        // No cover on the server: the default cover file stands in.
        QCOMPARE(first.hints.value(QStringLiteral("image-path")).toString(),
                 QUrl::fromLocalFile(MusicPlayerController::defaultCoverPath()).toString(QUrl::FullyEncoded));

        wait(rig.controller->playSong(_b, QString()));
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(server.calls.last().summary, _b.title);
        QCOMPARE(server.calls.last().replacesId, shown.first().first().toUInt());
        QCOMPARE(server.onScreen.size(), 1);

        struct Quiet {
            const char *why;
            bool active;
            bool enabled;
            const orvelle::Song *song;
        };
        for (const Quiet &q :
             {Quiet{"the same song again", false, true, &_b}, Quiet{"window active", true, true, &_a},
              Quiet{"setting off", false, false, &_b}}) {
            active = q.active;
            wait(rig.settings.setSongNotificationsEnabled(q.enabled));
            wait(rig.controller->playSong(*q.song, QString()));
            QTRY_COMPARE(rig.controller->state()->mediaItem()->id, q.song->id);
            QTest::qWait(200);
            QVERIFY2(server.calls.size() == 2, q.why);
        }
        wait(rig.controller->stop());
    }

    // Without a notification server the player plays on and nothing is shown.
    void withoutAServer() {
        PlayerRig rig(_world);
        DesktopNotifications notifications(QDBusConnection::sessionBus(), QStringLiteral("Orvelle"),
                                           QStringLiteral("net.quillmark.orvelle"));
        QSignalSpy failed(&notifications, &DesktopNotifications::failed);
        SongNotifier notifier(*rig.controller, rig.settings, &notifications, [] { return false; });
        wait(rig.controller->playSong(_a, QString()));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(notifications.currentId(), 0u);
        QVERIFY(rig.controller->state()->isPlaying());
        wait(rig.controller->stop());
    }
};

QTEST_GUILESS_MAIN(TestSongNotifier)
#include "test_song_notifier.moc"
