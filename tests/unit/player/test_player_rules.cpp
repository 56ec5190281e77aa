// The player's pure rules: duration texts, the two special songs and the record's speed per frame.
#include "app/player/player_rules.h"
#include "app/player/vinyl_motion.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvelle;
using namespace std::chrono_literals;

// Qt Test runs a private slot once per row when a slot of the same name with the suffix _data
// exists, and otherwise once. QFETCH finds a column by name and needs the exact type given to
// addColumn, so the two slots of a pair must be changed together.
class TestPlayerRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on the edges of the format: part seconds are cut, not rounded, and 3'599'999 ms
    // is still 59:59. From 3'600'000 ms on, an hour field without a leading zero appears. Negative
    // input gives the text for zero.
    void formatDuration_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00");
        QTest::newRow("7 s") << qint64(7'000) << QStringLiteral("00:07");
        QTest::newRow("part seconds cut") << qint64(7'999) << QStringLiteral("00:07");
        QTest::newRow("3:05") << qint64(185'000) << QStringLiteral("03:05");
        QTest::newRow("59:59") << qint64(3'599'999) << QStringLiteral("59:59");
        QTest::newRow("1 h") << qint64(3'600'000) << QStringLiteral("1:00:00");
        QTest::newRow("65 min") << qint64(3'900'000) << QStringLiteral("1:05:00");
        QTest::newRow("1:02:03") << qint64(3'723'000) << QStringLiteral("1:02:03");
        // 12 h is 43'200'000 ms and 61'000 ms is one minute and one second, so minutes and seconds
        // keep two digits beside a two-digit hour.
        QTest::newRow("12 h") << qint64(43'200'000 + 61'000) << QStringLiteral("12:01:01");
        QTest::newRow("negative") << qint64(-5'000) << QStringLiteral("00:00");
    }
    void formatDuration() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(PlayerRules::formatDuration(std::chrono::milliseconds(ms)), text);
        // The member taking a plain millisecond count must give the same text as the static
        // function taking a chrono duration.
        QCOMPARE(PlayerRules().formatDurationMs(ms), text);
    }

    void flags_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<bool>("spin");
        QTest::addColumn<bool>("gold");
        QTest::newRow("plain") << QStringLiteral("Song") << QStringLiteral("Band") << false << false;
        QTest::newRow("spin") << QStringLiteral("You Spin Me Round (Like a Record)")
                              << QStringLiteral("Dead or Alive") << true << false;
        // The empty artist shows that this rule looks at the title alone, and the suffix shows
        // that the match need not cover the whole title. Letter case does matter, as the next row
        // checks.
        QTest::newRow("spin inside a longer title")
            << QStringLiteral("You Spin Me Round (Like a Record) - 2006 Remaster") << QString() << true
            << false;
        QTest::newRow("spin lower case")
            << QStringLiteral("you spin me round (like a record)") << QString() << false << false;
        QTest::newRow("gold") << QStringLiteral("Money") << QStringLiteral("Pink Floyd") << false << true;
        // Gold needs both texts to match. Each may go on after the expected words, but a different
        // case or another artist in either one turns the flag off.
        QTest::newRow("gold in longer texts") << QStringLiteral("Money (2011 Remaster)")
                                              << QStringLiteral("Pink Floyd & friends") << false << true;
        QTest::newRow("gold lower case title")
            << QStringLiteral("money") << QStringLiteral("Pink Floyd") << false << false;
        QTest::newRow("gold other artist")
            << QStringLiteral("Money") << QStringLiteral("ABBA") << false << false;
        QTest::newRow("gold lower case artist")
            << QStringLiteral("Money") << QStringLiteral("pink floyd") << false << false;
    }
    void flags() {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(bool, spin);
        QFETCH(bool, gold);
        QCOMPARE(PlayerRules::isSpinSong(title), spin);
        QCOMPARE(PlayerRules::isGoldSong(title, artist), gold);
    }

    // One frame from (speed, rotation) after dt seconds.
    void tick_data() {
        // Speed is in turns per second and rotation in turns. The expected values follow from a
        // gain of 0.3 per second while playing, a loss of 0.2 per second while stopped, and a
        // rotation step that uses the new speed.
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("dt");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("spin");
        QTest::addColumn<double>("newSpeed");
        QTest::addColumn<double>("newRotation");
        QTest::newRow("still, paused") << 0.0 << 0.25 << 0.016 << false << false << 0.0 << 0.25;
        // 0.3 * 0.1 gives speed 0.03, and 0.03 * 0.1 gives rotation 0.003. Using the old speed for
        // the step would leave the rotation at 0.
        QTest::newRow("starts up") << 0.0 << 0.0 << 0.1 << true << false << 0.03 << 0.003;
        // 0.1 + 0.03 would be 0.13, so the speed stops at 0.125 and the rotation gains 0.0125.
        QTest::newRow("reaches normal, capped") << 0.1 << 0.5 << 0.1 << true << false << 0.125 << 0.5125;
        QTest::newRow("normal stays") << 0.125 << 0.0 << 0.5 << true << false << 0.125 << 0.0625;
        // 0.99 + 0.125 * 0.16 is 1.01, which wraps to 0.01.
        QTest::newRow("wraps past a turn") << 0.125 << 0.99 << 0.16 << true << false << 0.125 << 0.01;
        QTest::newRow("spin accelerates") << 0.125 << 0.0 << 1.0 << true << true << 0.425 << 0.425;
        QTest::newRow("spin capped at 3") << 2.95 << 0.0 << 1.0 << true << true << 3.0 << 0.0;
        // Leaving the spin song while still playing does not brake the record: 3.0 stays, and 0.1
        // + 0.3 gives 0.4.
        QTest::newRow("above target kept while playing") << 3.0 << 0.1 << 0.1 << true << false << 3.0 << 0.4;
        QTest::newRow("coasts") << 0.125 << 0.0 << 0.1 << false << false << 0.105 << 0.0105;
        QTest::newRow("coasts to zero") << 0.1 << 0.3 << 1.0 << false << false << 0.0 << 0.3;
        // Stopping ignores the spin flag: 3.0 - 0.1 is 2.9, and 2.9 * 0.5 is 1.45 turns, kept as
        // 0.45.
        QTest::newRow("spin song coasts too") << 3.0 << 0.0 << 0.5 << false << true << 2.9 << 0.45;
        QTest::newRow("no time") << 0.125 << 0.2 << 0.0 << true << false << 0.125 << 0.2;
    }
    void tick() {
        QFETCH(double, speed);
        QFETCH(double, rotation);
        QFETCH(double, dt);
        QFETCH(bool, playing);
        QFETCH(bool, spin);
        QFETCH(double, newSpeed);
        QFETCH(double, newRotation);
        const VinylMotion::Step next = VinylMotion::advance({speed, rotation}, dt, playing, spin);
        // A fixed tolerance absorbs rounding and also works for expected values of 0. On failure
        // the message shows the computed value.
        QVERIFY2(qAbs(next.speed - newSpeed) < 1e-9, qPrintable(QString::number(next.speed)));
        QVERIFY2(qAbs(next.rotation - newRotation) < 1e-9, qPrintable(QString::number(next.rotation)));
        QVERIFY(next.rotation >= 0 && next.rotation < 1);
    }

    // Start-up and stop times from the frame rule at 60 frames a second.
    void reachesAndLeavesNormalSpeed() {
        VinylMotion motion;
        // A first call with true would start at full speed, as createdWhilePlaying checks. Passing
        // false first makes the next start ramp up from rest.
        motion.setPlaying(false);
        motion.setPlaying(true);
        int frames = 0;
        // The limit of 1000 frames turns a speed that never arrives into a failed check instead of
        // an endless loop.
        while (motion.speed() < VinylMotion::normalSpeed && frames < 1000) {
            motion.tick(1.0 / 60);
            ++frames;
        }
        // 0.125 / 0.3 s ≈ 0.42 s: 25 frames, one more when rounding leaves it a hair short.
        QVERIFY2(frames == 25 || frames == 26, qPrintable(QString::number(frames)));
        motion.setPlaying(false);
        frames = 0;
        while (motion.speed() > 0 && frames < 1000) {
            motion.tick(1.0 / 60);
            ++frames;
        }
        // One frame takes off 0.2 / 60, so 0.125 lasts 37.5 frames and the 38th ends at zero.
        QCOMPARE(frames, 38); // 0.125 / 0.2 s = 0.625 s
        QVERIFY(!motion.isMoving());
        const qreal angle = motion.rotation();
        QSignalSpy turned(&motion, &VinylMotion::rotationChanged);
        // A tick at rest must neither move the angle nor emit rotationChanged.
        motion.tick(0.1);
        QCOMPARE(motion.rotation(), angle);
        QCOMPARE(turned.count(), 0);
    }

    // A record made while the song plays turns at normal speed from the first frame.
    void createdWhilePlaying() {
        VinylMotion motion;
        QSignalSpy moving(&motion, &VinylMotion::movingChanged);
        motion.setPlaying(true);
        QCOMPARE(motion.speed(), VinylMotion::normalSpeed);
        QVERIFY(motion.isMoving());
        QCOMPARE(moving.count(), 1);
        // Two seconds at 0.125 turns per second make a quarter turn, with no ramp in between.
        motion.tick(2.0);
        QCOMPARE(motion.rotation(), 0.25);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlayerRules)
#include "test_player_rules.moc"
