// The player and position state holders over a real controller and engine.
#include "app/player/player_rules.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/music/position_cubit.h"
#include "player_fixture.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using orvelle::ControllerStatePtr;
using orvelle::MusicPlayerController;
using orvelle::MusicPlayerCubit;
using orvelle::PositionCubit;
using orvelle::Song;
using orvelle::test::PlayerRig;
using orvelle::test::PlayerWorld;
using orvelle::test::wait;

namespace {

// Every position the holder emits, in order.
struct PositionLog {
    // The lambda keeps this log's address, so a log must not be moved or copied while the cubit
    // can still emit. It reads state() during the signal, so an entry is the position at that
    // emission.
    explicit PositionLog(PositionCubit &cubit) {
        QObject::connect(&cubit, &PositionCubit::stateChanged, &cubit,
                         [this, &cubit] { values.append(cubit.state()); });
    }
    QList<std::chrono::milliseconds> values;
};

} // namespace

class TestPlayerCubits : public QObject {
    Q_OBJECT

private:
    // One world serves all the tests, while each test builds its own PlayerRig on top of it. It
    // has to be started before the songs are made, since they use its tone file and its directory.
    PlayerWorld _world;
    // _a lasts about 40 s, so no test here reaches its end by accident. _twoSeconds is short
    // enough to be played right through.
    Song _a, _twoSeconds;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_world.start());
        _a = PlayerWorld::song(QStringLiteral("a"), QStringLiteral("album-blue"), _world.toneA,
                               QStringLiteral("flac"));
        _twoSeconds = PlayerWorld::song(
            QStringLiteral("two"), QStringLiteral("album-blue"),
            orvelle::test::makeTone(_world.dir.path(), QStringLiteral("two.wav"), 2, {}, 520),
            QStringLiteral("wav"));
    }

    // Runs after each test, when the test's own rig is already gone. The engine belongs to the
    // shared world, so sources left in it would still be there for the next test.
    void cleanup() { _world.engine->disposeAllSources(); }

    void playerCubitMirrorsEveryState() {
        PlayerRig rig(_world);
        MusicPlayerCubit cubit(*rig.controller);
        // The cubit has to take over the controller's state when it is built, without waiting for
        // the first change.
        QCOMPARE(cubit.state(), rig.controller->state());
        QList<ControllerStatePtr> mirrored;
        // Both recorders are connected before the first play, one on the cubit and one on the
        // controller, so that neither misses a state and the two lists can be compared by index.
        connect(&cubit, &MusicPlayerCubit::stateChanged, this, [&] { mirrored.append(cubit.state()); });
        QSignalSpy emitted(rig.controller.get(), &MusicPlayerController::stateChanged);

        wait(cubit.playSong(_a, QStringLiteral("f")));
        QVERIFY(cubit.isFileAvailableLocally(_a.songFiles[0]));
        // The opposite case, a file nobody has fetched: without it, a method that answered yes to
        // everything would pass.
        QVERIFY(!cubit.isFileAvailableLocally(
            orvelle::RemoteFile{QStringLiteral("never"), QStringLiteral("mp3")}));
        wait(cubit.togglePlayPause());
        // Seeking while paused gives a position that playback cannot move on before it is
        // recorded, so the check below can ask for exactly 5000 ms.
        wait(cubit.seek(5s));
        wait(cubit.togglePlayPause());
        QTRY_COMPARE(emitted.size(),
                     5); // start, cover data, pause, seek, play (in some order of the first two)
        QTRY_COMPARE(mirrored.size(), 5);
        // Equal counts would not show a swapped or repeated state, so the states are compared pair
        // by pair. The inner [0] is the signal's first argument.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(mirrored[i], emitted[i][0].value<ControllerStatePtr>());
        QCOMPARE(cubit.state(), rig.controller->state());

        // What QML reads.
        QCOMPARE(cubit.property("title").toString(), _a.title);
        QCOMPARE(cubit.property("artist").toString(), _a.artist);
        QCOMPARE(cubit.property("isPlaying").toBool(), true);
        // This is the position stored in the last state, not a running clock, so it stays at 5000
        // although the song is playing again.
        QCOMPARE(cubit.property("positionMs").toLongLong(), 5000);
        QCOMPARE(cubit.property("queueLength").toInt(), 1);
        QCOMPARE(cubit.property("processingState").toString(), QStringLiteral("ready"));
        QVERIFY(qAbs(cubit.property("durationMs").toLongLong() - 40000) < 100);
        QCOMPARE(cubit.property("currentSong").value<Song>().id, _a.id);
        const qint64 durationMs = cubit.property("durationMs").toLongLong();
        // The division drops the remainder: a length of 39960 ms gives 39 seconds and 40020 ms
        // gives 40.
        QCOMPARE(cubit.property("durationSeconds").toInt(), int(durationMs / 1000));
        QCOMPARE(cubit.property("durationText").toString(),
                 orvelle::PlayerRules::formatDuration(std::chrono::milliseconds(durationMs)));
        // Both texts are accepted because the measured length may lie up to 100 ms either side of
        // 40 s.
        QVERIFY(QStringList({QStringLiteral("00:39"), QStringLiteral("00:40")})
                    .contains(cubit.property("durationText").toString()));
        QVERIFY(!cubit.property("spinRecord").toBool());
        QVERIFY(!cubit.property("goldRecord").toBool());
        // The cover data arrived with the second state.
        const orvelle::ArtworkData &art = cubit.state()->artworkData();
        QVERIFY(art.hqFile().has_value());
        QCOMPARE(cubit.property("hasCover").toBool(), true);
        QCOMPARE(cubit.property("coverUrl").toUrl(), art.hqFileUrl());
        QVERIFY(cubit.property("coverUrl").toUrl().isLocalFile());
        QCOMPARE(cubit.property("dominantColor").value<QColor>(), art.dominantColor());
        QCOMPARE(cubit.property("contrastColor").value<QColor>(), art.contrastColor());
        QCOMPARE(cubit.property("lightMutedColor").value<QColor>(), art.lightMutedColor());
        // No position holder follows this player.
        QCOMPARE(cubit.property("livePositionSeconds").toInt(), 0);
        // The live values stay at zero while positionMs is 5000, because they are fed by a
        // PositionCubit built on this player and not by the player's states.
        QCOMPARE(cubit.property("livePositionText").toString(), QStringLiteral("00:00"));
    }

    // Before any song: nothing to show, the default colours and no cover.
    void playerCubitBeforeAnySong() {
        PlayerRig rig(_world);
        MusicPlayerCubit cubit(*rig.controller);
        QCOMPARE(cubit.property("hasSong").toBool(), false);
        QCOMPARE(cubit.property("title").toString(), QString());
        QCOMPARE(cubit.property("durationSeconds").toInt(), 0);
        QCOMPARE(cubit.property("durationText").toString(), QStringLiteral("00:00"));
        QCOMPARE(cubit.property("hasCover").toBool(), false);
        QCOMPARE(cubit.property("coverUrl").toUrl(), QUrl());
        // Compared with the empty artwork instead of a written-out colour, so the default can
        // change without touching this test.
        QCOMPARE(cubit.property("dominantColor").value<QColor>(),
                 orvelle::ArtworkData::empty().dominantColor());
        QCOMPARE(cubit.property("lightMutedColor").value<QColor>(),
                 orvelle::ArtworkData::empty().lightMutedColor());
    }

    // About ten positions a second while playing; one more on pause, then none.
    void positionFollowsPlayback() {
        PlayerRig rig(_world);
        MusicPlayerCubit player(*rig.controller);
        // The position cubit refers to both the controller and the player, so it is declared after
        // them and destroyed before them.
        PositionCubit position(*rig.controller, player);
        PositionLog log(position);
        QCOMPARE(position.state(), 0ms);

        wait(player.playSong(_a, QString()));
        QTRY_VERIFY(position.isPolling());
        QTRY_VERIFY(log.values.size() >= 3);
        // Counting starts once positions are flowing, so the time needed to load and start the
        // song does not lower the measured rate.
        const qsizetype from = log.values.size();
        QTest::qWait(1000);
        const qsizetype perSecond = log.values.size() - from;
        // Ten a second is the aim; the range of 5 to 12 leaves room for timers that fire late on a
        // busy machine.
        QVERIFY2(perSecond >= 5 && perSecond <= 12, qPrintable(QString::number(perSecond)));
        for (qsizetype i = 1; i < log.values.size(); ++i)
            QVERIFY(log.values[i] > log.values[i - 1]);

        // QML reads the live position through the player, on its own signal: the ticks leave the
        // player's state alone.
        QSignalSpy live(&player, &MusicPlayerCubit::livePositionChanged);
        QSignalSpy playerStates(&player, &MusicPlayerCubit::stateChanged);
        const qsizetype beforeTicks = log.values.size();
        QTRY_VERIFY(log.values.size() >= beforeTicks + 3);
        // The event loop does not run between the spies and beforeTicks, nor between the wait and
        // this check, so the counts match exactly: going from 20 logged positions to 23 means 3
        // live signals.
        QCOMPARE(live.size(), log.values.size() - beforeTicks);
        QCOMPARE(playerStates.size(), 0);
        QCOMPARE(player.property("livePositionSeconds").toInt(), int(position.state().count() / 1000));
        QCOMPARE(player.property("livePositionText").toString(),
                 orvelle::PlayerRules::formatDuration(position.state()));

        wait(player.togglePlayPause());
        QTRY_VERIFY(!position.isPolling());
        // Taken after polling has ended, so the extra position emitted on pause is already counted
        // and any later one is a failure.
        const qsizetype atPause = log.values.size();
        QCOMPARE(position.state(), rig.controller->currentPosition());
        QTest::qWait(400);
        QCOMPARE(log.values.size(), atPause);

        wait(rig.controller->stop());
        QTRY_COMPARE(position.state(), 0ms);
        const qsizetype atStop = log.values.size();
        QTest::qWait(300);
        QCOMPARE(log.values.size(), atStop);
    }

    void silentModePositionStaysZero() {
        PlayerRig rig(_world, true);
        MusicPlayerCubit player(*rig.controller);
        PositionCubit position(*rig.controller, player);
        PositionLog log(position);
        wait(player.playSong(_a, QString()));
        QTRY_VERIFY(position.isPolling());
        // The first zero is emitted although the state was zero already; after that, an unchanged
        // position must not be emitted again.
        QTRY_COMPARE(log.values.size(), 1);
        QCOMPARE(log.values[0], 0ms);
        QTest::qWait(400);
        QCOMPARE(log.values.size(), 1);
        // Shows that the position stood still during real playback and not because the player had
        // paused.
        QVERIFY(player.state()->isPlaying());
    }

    // The sound played to its end: the player says so, polling stops, and the position shown is
    // the song's length.
    void theEndOfTheSongStopsPolling() {
        PlayerRig rig(_world);
        MusicPlayerCubit player(*rig.controller);
        PositionCubit position(*rig.controller, player);
        PositionLog log(position);
        wait(player.playSong(_twoSeconds, QString()));
        QTRY_VERIFY(position.isPolling());
        QTRY_COMPARE_WITH_TIMEOUT(player.processingState(), QStringLiteral("completed"), 10000);
        QVERIFY(!player.isPlaying());
        // Checked without waiting: once the player reports completed, polling must already be off.
        QVERIFY(!position.isPolling());
        // The last poll may fall short of the end, say at 1930 ms of 2000, so the final position
        // has to be set to the full length.
        QCOMPARE(position.state(), std::chrono::milliseconds(player.durationMs()));
        QCOMPARE(player.positionMs(), player.durationMs());
        const qsizetype settled = log.values.size();
        QTest::qWait(400);
        QCOMPARE(log.values.size(), settled);
        QVERIFY(!position.isPolling());
    }

    void closeStopsEverything() {
        PlayerRig rig(_world);
        MusicPlayerCubit player(*rig.controller);
        PositionCubit position(*rig.controller, player);
        PositionLog log(position);
        wait(player.playSong(_a, QString()));
        QTRY_VERIFY(log.values.size() >= 2);
        position.close();
        QVERIFY(!position.isPolling());
        const qsizetype atClose = log.values.size();
        // The two toggles pause and resume. Resuming would normally start polling again, so this
        // shows that a closed cubit no longer reacts to the player.
        wait(player.togglePlayPause());
        wait(player.togglePlayPause());
        QTest::qWait(300);
        QCOMPARE(log.values.size(), atClose);
        QVERIFY(!position.isPolling());
    }
};

QTEST_MAIN(TestPlayerCubits)
#include "test_player_cubits.moc"
