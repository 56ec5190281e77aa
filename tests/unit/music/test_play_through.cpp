// The queue with "Continue with the next song" on: a list becomes the queue, next and previous,
// repeat and shuffle, songs not on disk passed over, and the end of a song starting the next one
// on the frame after its last, heard on the test session's null sink.
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/music/saved_queue.h"
#include "app/util/detach.h"
#include "player_fixture.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

using namespace std::chrono_literals;
using orvelle::ControllerStatePtr;
using orvelle::MusicPlayerController;
using orvelle::Song;
using orvelle::platform::ProcessingState;
using orvelle::platform::RepeatMode;
using orvelle::test::MonitorRecorder;
using orvelle::test::PlayerRig;
using orvelle::test::PlayerWorld;
using orvelle::test::wait;

namespace {

QStringList idsOf(const ControllerStatePtr &state) {
    QStringList ids;
    for (const auto &item : state->queue())
        ids.append(item.id);
    return ids;
}

QString cutTone(const QString &source, const QString &path, int from, int to) {
    QString trim = QStringLiteral("atrim=start_sample=%1").arg(from);
    if (to >= 0)
        trim += QStringLiteral(":end_sample=%1").arg(to);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-af"), trim, path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

// The download holder the program gives the player, over the test server.
struct Fetching {
    Fetching(PlayerWorld &world, MusicPlayerController &player)
        : api(*world.http)
        , repository(api)
        , cubit(repository) {
        player.setDownloads(&cubit);
    }

    orvelle::DownloadApi api;
    orvelle::DownloadRepository repository;
    orvelle::DownloadCubit cubit;
};

} // namespace

class TestPlayThrough : public QObject {
    Q_OBJECT

private:
    PlayerWorld _world;
    // Forty-second songs, one not on disk, one without files.
    QList<Song> _list;
    Song _short1, _short2;

    static void settle() { QTest::qWait(50); }

    static void enable(PlayerRig &rig, bool on = true) {
        wait(rig.store.setBool(QStringLiteral("continuous_play_enabled"), on));
    }

    // The server's song, its file not on disk.
    static Song servedSong() {
        Song served;
        served.id = QStringLiteral("song-flac");
        served.title = QStringLiteral("Evening Flight");
        served.albumId = QStringLiteral("album-blue");
        served.songFiles = {orvelle::RemoteFile{QStringLiteral("file-flac"), QStringLiteral("flac")}};
        QFile::remove(served.songFiles[0].localPath());
        return served;
    }

    // How the server's song file fares: "slow" comes after 3.5 s, "failing" gets a 500, "slot
    // taken" and "ahead hangs" leave it alone but hang another file's download (file-wav).
    void serveAs(const QString &how) {
        _world.server.clearFaults();
        _world.server.resetRequestLog();
        if (how == "slow" || how == "tapped")
            _world.server.injectFault(
                QJsonObject{{"path", "/api/songs/download/file-flac"}, {"delayMs", 3500}, {"times", 1}});
        else if (how == "failing")
            _world.server.injectFault(
                QJsonObject{{"path", "/api/songs/download/file-flac"}, {"status", 500}, {"times", 1}});
        else if (how == "slot taken" || how == "ahead hangs")
            _world.server.injectFault(
                QJsonObject{{"path", "/api/songs/download/file-wav"}, {"stallAfter", 4096}, {"times", 1}});
    }

    // Another song's file, not on disk: the one "slot taken" and "ahead hangs" hang.
    static orvelle::RemoteFile otherFile() {
        const orvelle::RemoteFile other{QStringLiteral("file-wav"), QStringLiteral("wav")};
        QFile::remove(other.localPath());
        return other;
    }

    // A tap on a tile started a download: for "slot taken" another song's, which hangs; for
    // "tapped" the served song's own.
    static void tap(Fetching &downloads, const QString &how, const Song &served) {
        if (how == "slot taken")
            orvelle::detach(downloads.cubit.downloadAndPrepareFile(otherFile()));
        else if (how == "tapped")
            orvelle::detach(downloads.cubit.downloadAndPrepareFile(served.songFiles[0]));
        else
            return;
        QCOMPARE(downloads.cubit.kind(), orvelle::DownloadState::Kind::Loading);
    }

    // Whether the served song, second in the queue, was current while its file came.
    void watchWaiting(PlayerRig &rig, bool &sawWaiting, const Song &served) {
        connect(rig.controller.get(), &MusicPlayerController::stateChanged, this,
                [&sawWaiting, served](const ControllerStatePtr &state) {
                    if (state->processingState() == ProcessingState::buffering) {
                        sawWaiting = true;
                        QCOMPARE(state->currentSong()->id, served.id);
                        QCOMPARE(state->queueIndex(), 1);
                        QVERIFY(state->isPlaying());
                    }
                });
    }

    void endsPlaying(PlayerRig &rig, const QString &songId) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->currentSong()->id, songId, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::ready, 10000);
        QVERIFY(rig.controller->state()->isPlaying());
        QVERIFY(rig.controller->voiceHandle() &&
                _world.engine->isValidVoiceHandle(*rig.controller->voiceHandle()));
    }

    // The list's songs by index, as the table's strings name them.
    QList<Song> songs(const QString &names) const {
        QList<Song> out;
        for (const QChar c : names)
            out.append(_list[c.toLatin1() - 'a']);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_world.start());
        for (const char *id : {"a", "b", "c", "d"})
            _list.append(PlayerWorld::song(QString::fromLatin1(id), QStringLiteral("album-blue"),
                                           _world.toneA, QStringLiteral("flac")));
        // e: not on disk; f: no files at all.
        _list.append(
            PlayerWorld::song(QStringLiteral("e"), QStringLiteral("album-blue"), {}, QStringLiteral("flac")));
        Song bare = _list[0];
        bare.id = QStringLiteral("f");
        bare.songFiles.clear();
        _list.append(bare);
        const QString twoA = orvelle::test::makeTone(_world.dir.path(), QStringLiteral("s1.wav"), 2, {}, 500);
        const QString twoB = orvelle::test::makeTone(_world.dir.path(), QStringLiteral("s2.wav"), 2, {}, 600);
        _short1 = PlayerWorld::song(QStringLiteral("s1"), QStringLiteral("album-blue"), twoA,
                                    QStringLiteral("wav"));
        _short2 = PlayerWorld::song(QStringLiteral("s2"), QStringLiteral("album-green"), twoB,
                                    QStringLiteral("wav"));
    }

    void cleanup() { _world.engine->disposeAllSources(); }

    void aListBecomesTheQueue_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "abc" << 0 << true << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("middle keeps the ones before")
            << "abcd" << 2 << true << QStringList{"a", "b", "c", "d"} << 2;
        QTest::newRow("no files left out") << "afbe" << 2 << true << QStringList{"a", "b", "e"} << 1;
        QTest::newRow("switch off: one song") << "abcd" << 2 << false << QStringList{"c"} << 0;
    }
    void aListBecomesTheQueue() {
        QFETCH(QString, list);
        QFETCH(int, tapped);
        QFETCH(bool, on);
        QFETCH(QStringList, queue);
        QFETCH(int, index);
        PlayerRig rig(_world);
        enable(rig, on);
        wait(rig.controller->playList(songs(list), tapped));
        const ControllerStatePtr state = rig.controller->state();
        QCOMPARE(idsOf(state), queue);
        QCOMPARE(state->queueIndex(), index);
        QCOMPARE(state->currentSong()->id, songs(list)[tapped].id);
        QVERIFY(state->isPlaying());
    }

    void nextAndPrevious_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("skipped");
        const int off = int(RepeatMode::none), all = int(RepeatMode::all), one = int(RepeatMode::one);
        QTest::newRow("next") << "abc" << 0 << off << "next" << 1 << 0;
        QTest::newRow("next at the last") << "abc" << 2 << off << "next" << 2 << 0;
        QTest::newRow("next at the last, repeat all") << "abc" << 2 << all << "next" << 0 << 0;
        QTest::newRow("next with repeat one goes on") << "abc" << 0 << one << "next" << 1 << 0;
        QTest::newRow("next over a song not on disk") << "aeb" << 0 << off << "next" << 2 << 1;
        QTest::newRow("previous") << "abc" << 1 << off << "previous" << 0 << 0;
        QTest::newRow("previous at the first") << "abc" << 0 << all << "previous" << 0 << 0;
        QTest::newRow("previous over a song not on disk") << "aeb" << 2 << off << "previous" << 0 << 1;
        // A tap on an entry in "Up next".
        QTest::newRow("jump") << "abc" << 0 << off << "jump to 2" << 2 << 0;
        QTest::newRow("jump onto a song not on disk") << "aebc" << 0 << off << "jump to 1" << 2 << 1;
    }
    void nextAndPrevious() {
        QFETCH(QString, list);
        QFETCH(int, start);
        QFETCH(int, repeat);
        QFETCH(QString, action);
        QFETCH(int, index);
        QFETCH(int, skipped);
        PlayerRig rig(_world);
        enable(rig);
        rig.controller->setRepeatMode(RepeatMode(repeat));
        wait(rig.controller->playList(songs(list), start));
        QSignalSpy skips(rig.controller.get(), &MusicPlayerController::songSkipped);
        if (action.startsWith("jump")) {
            wait(rig.controller->jumpTo(action.back().digitValue()));
        } else {
            const bool possible = action == "next" ? rig.controller->state()->hasNext()
                                                   : rig.controller->state()->hasPrevious();
            QCOMPARE(possible, index != start);
            wait(action == "next" ? rig.controller->next() : rig.controller->previous());
        }
        settle();
        QCOMPARE(rig.controller->state()->queueIndex(), index);
        QCOMPARE(rig.controller->state()->currentSong()->id, songs(list)[index].id);
        // The follower's preparation may name the skipped song too; the jump named it at least.
        QVERIFY(skips.size() >= skipped);
        if (skipped > 0)
            QVERIFY(skips.first().first().toString().contains(_list[4].title));
    }

    void previousRestartsAfterThreeSeconds() {
        PlayerRig rig(_world);
        enable(rig);
        wait(rig.controller->playList(songs("abc"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->currentPosition() > 3200ms, 10000);
        wait(rig.controller->previous());
        QCOMPARE(rig.controller->state()->queueIndex(), 1);
        QVERIFY(rig.controller->currentPosition() < 1s);
        wait(rig.controller->previous());
        QCOMPARE(rig.controller->state()->queueIndex(), 0);
    }

    // The switch turned while a song plays takes effect at once: off leaves the one-song queue, with
    // no previous, no next and nothing prepared to follow; on, previous restarts the song again.
    void theSwitchTakesEffectAtOnce() {
        PlayerRig rig(_world);
        wait(rig.settings.setContinuousPlayEnabled(true));
        wait(rig.controller->playList(songs("abc"), 1));
        wait(rig.controller->seek(5000ms));
        QVERIFY(rig.controller->state()->canGoPrevious());
        const auto voice = rig.controller->voiceHandle();
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);

        wait(rig.settings.setContinuousPlayEnabled(false));
        QTRY_COMPARE(rig.controller->state()->queue().size(), 1);
        QTRY_VERIFY(!states.isEmpty() &&
                    states.last().first().value<ControllerStatePtr>() == rig.controller->state());
        ControllerStatePtr state = rig.controller->state();
        QCOMPARE(idsOf(state), QStringList{"b"});
        QCOMPARE(state->queueIndex(), 0);
        QVERIFY(!state->canGoPrevious());
        QVERIFY(!state->hasNext());
        QVERIFY(state->isPlaying());
        QCOMPARE(rig.controller->voiceHandle(), voice);

        wait(rig.settings.setContinuousPlayEnabled(true));
        QTRY_VERIFY(!states.isEmpty() && states.last().first().value<ControllerStatePtr>()->canGoPrevious());
        wait(rig.controller->stop());

        // Turned off after the next song was prepared, the song ends and nothing follows.
        wait(rig.controller->playList({_short1, _short2}, 0));
        QTest::qWait(500);
        wait(rig.settings.setContinuousPlayEnabled(false));
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::completed,
                                  5000);
        QCOMPARE(rig.controller->state()->currentSong()->id, _short1.id);
        QCOMPARE(idsOf(rig.controller->state()), QStringList{_short1.id});
    }

    // Previous goes back an entry, or starts the song again once more than three seconds have
    // played, the first entry's too; canGoPrevious says which songs it does anything for.
    void previousByWhatHasPlayed_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("playedMs");
        QTest::addColumn<bool>("possible");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("first, just begun") << true << 0 << 0 << false << 0 << false;
        QTest::newRow("first, at three seconds") << true << 0 << 3000 << false << 0 << false;
        QTest::newRow("first, past three seconds") << true << 0 << 5000 << true << 0 << true;
        QTest::newRow("second, just begun") << true << 1 << 0 << true << 0 << false;
        QTest::newRow("second, past three seconds") << true << 1 << 5000 << true << 1 << true;
        QTest::newRow("switch off, past three seconds") << false << 0 << 5000 << false << 0 << false;
    }
    void previousByWhatHasPlayed() {
        QFETCH(bool, on);
        QFETCH(int, start);
        QFETCH(int, playedMs);
        QFETCH(bool, possible);
        QFETCH(int, index);
        QFETCH(bool, restarted);
        PlayerRig rig(_world);
        enable(rig, on);
        wait(rig.controller->playList(songs("abc"), start));
        wait(rig.controller->pause());
        if (playedMs > 0)
            wait(rig.controller->seek(std::chrono::milliseconds(playedMs)));
        const auto voice = rig.controller->voiceHandle();
        QCOMPARE(rig.controller->state()->canGoPrevious(), possible);
        wait(rig.controller->previous());
        settle();
        QCOMPARE(rig.controller->state()->queueIndex(), index);
        if (restarted) {
            QCOMPARE(rig.controller->voiceHandle(), voice);
            QVERIFY(rig.controller->currentPosition() < 1s);
            QCOMPARE(rig.controller->state()->canGoPrevious(), index > 0);
        } else if (index == (on ? start : 0) && playedMs > 0) {
            // Nothing to do: the same sound, where it was.
            QCOMPARE(rig.controller->voiceHandle(), voice);
            QVERIFY(rig.controller->currentPosition() >= std::chrono::milliseconds(playedMs));
        }
    }

    // The mark is passed while the song plays, with no change of the player's own: the state
    // follows, so the button and the media controls do too.
    void playingPastTheMarkMakesPreviousPossible() {
        PlayerRig rig(_world);
        enable(rig);
        wait(rig.controller->playList(songs("abc"), 0));
        wait(rig.controller->seek(2500ms));
        QVERIFY(!rig.controller->state()->canGoPrevious());
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->state()->canGoPrevious(), 5000);
        QVERIFY(rig.controller->currentPosition() > 3s);
        QTRY_VERIFY(!states.isEmpty());
        QVERIFY(states.last().first().value<ControllerStatePtr>()->canGoPrevious());
        QVERIFY(rig.controller->state()->restarts());
        // Back under it by a seek, and past it again by one.
        wait(rig.controller->seek(1s));
        QVERIFY(!rig.controller->state()->canGoPrevious());
        wait(rig.controller->seek(10s));
        QVERIFY(rig.controller->state()->canGoPrevious());
    }

    void shuffleKeepsTheCurrentSong() {
        PlayerRig rig(_world);
        enable(rig);
        wait(rig.controller->playList(songs("abcd"), 2));
        rig.controller->setShuffle(true);
        auto state = rig.controller->state();
        QVERIFY(state->shuffle());
        QCOMPARE(state->queueIndex(), 0);
        QCOMPARE(state->queue().first().id, QStringLiteral("c"));
        QStringList sorted = idsOf(state);
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(state->currentSong()->id, QStringLiteral("c"));

        // Moving on in the shuffled order, then back to the list's order at the song now current.
        wait(rig.controller->next());
        const QString now = rig.controller->state()->currentSong()->id;
        rig.controller->setShuffle(false);
        state = rig.controller->state();
        QCOMPARE(idsOf(state), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(state->queue()[state->queueIndex()].id, now);

        // A list tapped while shuffle is on starts with the tapped song.
        rig.controller->setShuffle(true);
        wait(rig.controller->playList(songs("abcd"), 3));
        QCOMPARE(rig.controller->state()->queueIndex(), 0);
        QCOMPARE(rig.controller->state()->queue().first().id, QStringLiteral("d"));
    }

    // Play next, add to queue and removal, and the list's order they leave for shuffle off.
    void editingTheQueue_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("playing");
        // The queue starts as a, b, c with b current and playing.
        QTest::newRow("play next") << "Nd" << QStringList{"a", "b", "d", "c"} << 1 << "b" << true;
        QTest::newRow("add to queue") << "Ad" << QStringList{"a", "b", "c", "d"} << 1 << "b" << true;
        QTest::newRow("remove before the current") << "R0" << QStringList{"b", "c"} << 0 << "b" << true;
        QTest::newRow("remove after the current") << "R2" << QStringList{"a", "b"} << 1 << "b" << true;
        QTest::newRow("remove the current: the next plays")
            << "R1" << QStringList{"a", "c"} << 1 << "c" << true;
        QTest::newRow("remove the current, paused: the next, paused")
            << "PxR1" << QStringList{"a", "c"} << 1 << "c" << false;
        QTest::newRow("remove the last: the one before, paused")
            << "J2R2" << QStringList{"a", "b"} << 1 << "b" << false;
        QTest::newRow("remove the last, repeat all: the first plays")
            << "LxJ2R2" << QStringList{"a", "b"} << 0 << "a" << true;
        QTest::newRow("the only entry stays") << "R0R1R0" << QStringList{"b"} << 0 << "b" << true;
        QTest::newRow("play next survives shuffle off")
            << "NdSs" << QStringList{"a", "b", "d", "c"} << 1 << "b" << true;
    }
    void editingTheQueue() {
        QFETCH(QString, steps);
        QFETCH(QStringList, queue);
        QFETCH(int, index);
        QFETCH(QString, current);
        QFETCH(bool, playing);
        PlayerRig rig(_world);
        enable(rig);
        wait(rig.controller->playList(songs("abc"), 1));
        for (int i = 0; i + 1 < steps.size(); i += 2) {
            const QChar what = steps[i], arg = steps[i + 1];
            if (what == 'N')
                wait(rig.controller->playNext(songs(arg)[0]));
            else if (what == 'A')
                wait(rig.controller->addToQueue(songs(arg)[0]));
            else if (what == 'R')
                rig.controller->removeFromQueue(arg.digitValue());
            else if (what == 'J')
                wait(rig.controller->playFromQueueIndex(arg.digitValue()));
            else if (what == 'P')
                wait(rig.controller->pause());
            else if (what == 'L')
                rig.controller->setRepeatMode(RepeatMode::all);
            else if (what == 'S') {
                rig.controller->setShuffle(true);
                rig.controller->setShuffle(false);
            }
        }
        QTRY_COMPARE(rig.controller->state()->currentSong()->id, current);
        QTRY_COMPARE(rig.controller->voiceHandle().has_value(), playing);
        const ControllerStatePtr state = rig.controller->state();
        QCOMPARE(idsOf(state), queue);
        QCOMPARE(state->queueIndex(), index);
        QCOMPARE(state->isPlaying(), playing);
        QCOMPARE(state->mediaItem()->id, current);
        if (playing)
            QVERIFY(_world.engine->isValidVoiceHandle(*rig.controller->voiceHandle()));
        wait(rig.controller->stop());
    }

    // What follows the end of a two-second song, by the repeat mode.
    void theEndMovesOn_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("completed");
        QTest::newRow("off: the next") << 0 << int(RepeatMode::none) << 1 << false;
        QTest::newRow("off at the last: rest") << 1 << int(RepeatMode::none) << 1 << true;
        QTest::newRow("all at the last: the first") << 1 << int(RepeatMode::all) << 0 << false;
        QTest::newRow("one: the same again") << 0 << int(RepeatMode::one) << 0 << false;
    }
    void theEndMovesOn() {
        QFETCH(int, start);
        QFETCH(int, repeat);
        QFETCH(int, index);
        QFETCH(bool, completed);
        PlayerRig rig(_world);
        enable(rig);
        rig.controller->setRepeatMode(RepeatMode(repeat));
        const QList<Song> two{_short1, _short2};
        wait(rig.controller->playList(two, start));
        const auto firstVoice = rig.controller->voiceHandle();
        QTest::qWait(2500);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->voiceHandle() != firstVoice || completed, 5000);
        if (completed) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::completed,
                                      5000);
            QCOMPARE(rig.controller->state()->queueIndex(), index);
            return;
        }
        settle();
        const ControllerStatePtr state = rig.controller->state();
        QCOMPARE(state->queueIndex(), index);
        QCOMPARE(state->currentSong()->id, two[index].id);
        QVERIFY(state->isPlaying());
        QCOMPARE(state->processingState(), ProcessingState::ready);
        QVERIFY(rig.controller->currentPosition() < 1500ms);
    }

    // The queue, its index, shuffle, repeat and position come back paused at the next start; an
    // entry whose file went is dropped, and a broken file is left alone.
    void theQueueSurvivesARestart() {
        QList<Song> list;
        for (const char *id : {"r1", "r2", "r3", "r4"})
            list.append(PlayerWorld::song(QString::fromLatin1(id), QStringLiteral("album-blue"), _world.toneA,
                                          QStringLiteral("flac")));
        {
            PlayerRig rig(_world, false, true);
            rig.controller->setRepeatMode(RepeatMode::all);
            wait(rig.controller->playList(list, 2));
            wait(rig.controller->seek(5s));
            wait(rig.controller->pause());
            QTRY_VERIFY(QFile::exists(orvelle::SavedQueue::path()));
            QTest::qWait(200); // the last write is done
        }
        QFile::remove(list[0].songFiles[0].localPath());

        PlayerRig rig(_world, false, true);
        auto state = rig.controller->state();
        QCOMPARE(idsOf(state), (QStringList{"r2", "r3", "r4"}));
        QCOMPARE(state->queueIndex(), 1);
        QCOMPARE(state->currentSong()->id, QStringLiteral("r3"));
        QCOMPARE(state->repeatMode(), RepeatMode::all);
        QVERIFY(!state->isPlaying());
        QVERIFY(qAbs(state->position().count() - 5000) < 300);
        QCOMPARE(rig.controller->currentPosition(), state->position());
        QVERIFY(state->mediaItem()->durationOrZero() > 30s);

        wait(rig.controller->play());
        QVERIFY(rig.controller->state()->isPlaying());
        QVERIFY(rig.controller->currentPosition() >= 4500ms);
        wait(rig.controller->stop());
        QTest::qWait(300); // its last write is done

        // Not a queue: nothing comes back and the file stays as it was.
        QFile broken(orvelle::SavedQueue::path());
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("{ not json");
        broken.close();
        PlayerRig fresh(_world, false, true);
        QCOMPARE(fresh.controller->state()->queueIndex(), -1);
        QFile again(orvelle::SavedQueue::path());
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("{ not json"));
        QFile::remove(orvelle::SavedQueue::path());
    }

    // A next song not on disk is fetched through the downloads while the one before it plays. The
    // table says how its file fares and what the end of the song before it then does: the next
    // one plays (gapless when its file came in time, else once it is there, the player showing it
    // waiting meanwhile) or is passed over with a message naming it for the one after it.
    void theNextSongIsFetchedAhead_data() {
        QTest::addColumn<bool>("queue"); // "Download several songs at once"
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QString>("endsAt");
        QTest::newRow("on disk") << false << "on disk" << false << "song-flac";
        QTest::newRow("in time, single download") << false << "in time" << false << "song-flac";
        QTest::newRow("in time, download queue") << true << "in time" << false << "song-flac";
        QTest::newRow("still downloading, single download") << false << "slow" << true << "song-flac";
        QTest::newRow("still downloading, download queue") << true << "slow" << true << "song-flac";
        QTest::newRow("failed, single download") << false << "failing" << false << "s2";
        QTest::newRow("failed, download queue") << true << "failing" << false << "s2";
        QTest::newRow("not started: another download runs") << false << "slot taken" << false << "s2";
        QTest::newRow("its own download started by a tap, single download")
            << false << "tapped" << true << "song-flac";
        QTest::newRow("download queue: another download runs")
            << true << "slot taken" << false << "song-flac";
    }
    void theNextSongIsFetchedAhead() {
        QFETCH(bool, queue);
        QFETCH(QString, next);
        QFETCH(bool, waits);
        QFETCH(QString, endsAt);
        // The server's song; its file is not on disk unless the row puts it there.
        const Song served = servedSong();
        const QString path = served.songFiles[0].localPath();
        if (next == "on disk")
            QVERIFY(QFile::copy(_world.toneA, path));
        serveAs(next);

        PlayerRig rig(_world);
        enable(rig);
        wait(rig.store.setBool(QStringLiteral("download_queue_enabled"), queue));
        Fetching downloads(_world, *rig.controller);
        // A tap on the next song's own tile: its download is waited for, not doubled.
        tap(downloads, next, served);
        bool sawWaiting = false;
        watchWaiting(rig, sawWaiting, served);
        QSignalSpy skips(rig.controller.get(), &MusicPlayerController::songSkipped);

        wait(rig.controller->playList({_short1, served, _short2}, 0));
        endsPlaying(rig, endsAt);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sawWaiting, waits);
        QCOMPARE(QFile::exists(path), endsAt == served.id);
        const int requests = _world.server.requestCount(QStringLiteral("/api/songs/download/file-flac"));
        QCOMPARE(requests > 0, next != "on disk" && !(next == "slot taken" && !queue));
        if (next == "tapped")
            QCOMPARE(requests, 1);
        if (endsAt == served.id) {
            QCOMPARE(skips.size(), 0);
        } else {
            QCOMPARE(skips.size(), 1);
            QVERIFY(skips.first().first().toString().contains(served.title));
        }
        if (next == "slot taken")
            downloads.repository.cancelDownload(otherFile());
        wait(rig.controller->stop());
        disconnect(rig.controller.get(), nullptr, this, nullptr);
        QFile::remove(path);
    }

    // Paused while it waits for its file, the next song stays current and does not start when the
    // file is there; play then starts it.
    void aWaitingSongPausedStaysPaused() {
        Song served;
        served.id = QStringLiteral("song-wav");
        served.title = QStringLiteral("Morning Wave");
        served.albumId = QStringLiteral("album-blue");
        served.songFiles = {orvelle::RemoteFile{QStringLiteral("file-wav"), QStringLiteral("wav")}};
        const QString path = served.songFiles[0].localPath();
        QFile::remove(path);
        _world.server.clearFaults();
        _world.server.injectFault(
            QJsonObject{{"path", "/api/songs/download/file-wav"}, {"delayMs", 3500}, {"times", 1}});
        PlayerRig rig(_world);
        enable(rig);
        Fetching downloads(_world, *rig.controller);
        wait(rig.controller->playList({_short1, served}, 0));
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::buffering,
                                  10000);
        QCOMPARE(rig.controller->state()->currentSong()->id, served.id);
        wait(rig.controller->pause());
        QVERIFY(!rig.controller->state()->isPlaying());
        QCOMPARE(rig.controller->state()->processingState(), ProcessingState::buffering);
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::ready, 10000);
        QVERIFY(QFile::exists(path));
        QVERIFY(!rig.controller->state()->isPlaying());
        QVERIFY(!rig.controller->voiceHandle());
        QCOMPARE(rig.controller->state()->currentSong()->id, served.id);
        wait(rig.controller->play());
        QVERIFY(rig.controller->state()->isPlaying());
        QCOMPARE(rig.controller->state()->currentSong()->id, served.id);
        QVERIFY(rig.controller->voiceHandle() &&
                _world.engine->isValidVoiceHandle(*rig.controller->voiceHandle()));
        wait(rig.controller->stop());
        QFile::remove(path);
    }

    // Next and previous onto a song not on disk go to it as the end of a song does: current at once,
    // shown waiting, started once its file is there; one that cannot be had is passed over for the
    // one after it.
    void nextOrPreviousOntoASongNotOnDisk_data() {
        QTest::addColumn<bool>("back"); // previous, else next
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QString>("endsAt");
        const bool next = false, previous = true;
        QTest::newRow("next, downloaded meanwhile") << next << "slow" << true << "song-flac";
        QTest::newRow("previous, downloaded meanwhile") << previous << "slow" << true << "song-flac";
        QTest::newRow("previous, its download fails") << previous << "failing" << true << "s2";
        QTest::newRow("next, another download runs") << next << "slot taken" << false << "s2";
        QTest::newRow("previous, its own download started by a tap")
            << previous << "tapped" << true << "song-flac";
        // The song after the current one is being fetched ahead and hangs: it gives way.
        QTest::newRow("previous, while the next song downloads ahead")
            << previous << "ahead hangs" << true << "song-flac";
    }
    void nextOrPreviousOntoASongNotOnDisk() {
        QFETCH(bool, back);
        QFETCH(QString, file);
        QFETCH(bool, waits);
        QFETCH(QString, endsAt);
        const Song served = servedSong();
        const QString path = served.songFiles[0].localPath();
        const orvelle::RemoteFile other = otherFile();
        serveAs(file);
        PlayerRig rig(_world);
        enable(rig);
        Fetching downloads(_world, *rig.controller);
        tap(downloads, file, served);
        // Forty-second songs around it, so that only the button moves the queue.
        QList<Song> list{_list[0], served, _list[1]};
        if (file == "ahead hangs") {
            Song after = served;
            after.id = QStringLiteral("song-wav");
            after.songFiles = {other};
            list.append(after);
        }
        wait(rig.controller->playList(list, back ? 2 : 0));
        if (file == "ahead hangs")
            QTRY_COMPARE(downloads.cubit.fileId(), other.id);
        bool sawWaiting = false;
        watchWaiting(rig, sawWaiting, served);
        QSignalSpy skips(rig.controller.get(), &MusicPlayerController::songSkipped);
        wait(back ? rig.controller->previous() : rig.controller->next());
        endsPlaying(rig, endsAt == "s2" ? _list[1].id : endsAt);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sawWaiting, waits);
        QCOMPARE(QFile::exists(path), endsAt == served.id);
        if (endsAt == served.id) {
            QCOMPARE(skips.size(), 0);
            QCOMPARE(_world.server.requestCount(QStringLiteral("/api/songs/download/file-flac")), 1);
        } else {
            QVERIFY(!skips.isEmpty());
            QVERIFY(skips.first().first().toString().contains(served.title));
        }
        if (file == "slot taken")
            downloads.repository.cancelDownload(other);
        if (file == "ahead hangs")
            QVERIFY(!QFile::exists(other.localPath()));
        wait(rig.controller->stop());
        disconnect(rig.controller.get(), nullptr, this, nullptr);
        QFile::remove(path);
    }

    // Before it plays, the restored song's media item carries a cover for the media controls: the
    // album's own, or the default one when the album has none.
    void aRestoredSongHasACoverBeforeItPlays_data() {
        QTest::addColumn<QString>("album");
        QTest::addColumn<bool>("own");
        QTest::newRow("album with a cover") << "album-blue" << true;
        QTest::newRow("album without one") << "album-without-cover" << false;
    }
    void aRestoredSongHasACoverBeforeItPlays() {
        QFETCH(QString, album);
        QFETCH(bool, own);
        const QList<Song> list{
            PlayerWorld::song(QStringLiteral("c1"), album, _world.toneA, QStringLiteral("flac")),
            PlayerWorld::song(QStringLiteral("c2"), album, _world.toneA, QStringLiteral("flac"))};
        {
            PlayerRig rig(_world, false, true);
            wait(rig.controller->playList(list, 1));
            wait(rig.controller->pause());
            QTRY_VERIFY(QFile::exists(orvelle::SavedQueue::path()));
            QTest::qWait(200); // the last write is done
        }
        PlayerRig rig(_world, false, true);
        QCOMPARE(rig.controller->state()->currentSong()->id, QStringLiteral("c2"));
        QTRY_VERIFY(!rig.controller->state()->mediaItem()->artUri.isEmpty());
        const QUrl art = rig.controller->state()->mediaItem()->artUri;
        QVERIFY(art.isLocalFile());
        QVERIFY(QFileInfo::exists(art.toLocalFile()));
        if (own)
            QTRY_COMPARE(rig.controller->state()->mediaItem()->artUri,
                         QUrl::fromLocalFile(
                             orvelle::ArtworkRepository::getAbsolutePath(album, orvelle::ArtQuality::hq)));
        else
            QCOMPARE(art, QUrl::fromLocalFile(MusicPlayerController::defaultCoverPath()));
        QVERIFY(!rig.controller->state()->isPlaying());
        QVERIFY(!rig.controller->voiceHandle());
        QFile::remove(orvelle::SavedQueue::path());
    }

    // One tone cut at an odd frame into two FLAC songs of one queue: the second is started by the
    // engine on the frame after the first's last, heard as one unbroken tone.
    void twoQueuedSongsPlayThroughWithoutAGap() {
        const QString whole = orvelle::test::makeTone(_world.dir.path(), QStringLiteral("whole.wav"), 3);
        QVERIFY(!whole.isEmpty());
        constexpr int cut = 66'150 + 137;
        Song first = PlayerWorld::song(QStringLiteral("first"), QStringLiteral("album-blue"), {},
                                       QStringLiteral("flac"));
        Song second = PlayerWorld::song(QStringLiteral("second"), QStringLiteral("album-blue"), {},
                                        QStringLiteral("flac"));
        QDir().mkpath(orvelle::RemoteFile::getDownloadDirectory());
        QVERIFY(!cutTone(whole, first.songFiles[0].localPath(), 0, cut).isEmpty());
        QVERIFY(!cutTone(whole, second.songFiles[0].localPath(), cut, -1).isEmpty());

        PlayerRig rig(_world);
        enable(rig);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        QTest::qWait(200);
        wait(rig.controller->playList({first, second}, 0));
        const auto lead = rig.controller->voiceHandle();
        QVERIFY(lead);
        // The follower waits on the engine before the first song ends.
        QTRY_COMPARE_WITH_TIMEOUT(_world.engine->activeVoiceCount(), 2, 1000);
        QVERIFY(_world.engine->isValidVoiceHandle(*lead));
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->state()->queueIndex() == 1, 10000);
        QVERIFY(rig.controller->voiceHandle() != lead);
        QCOMPARE(rig.controller->state()->currentSong()->id, second.id);
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::completed,
                                  10000);
        QTest::qWait(300);

        const auto figures = orvelle::test::measureJoin(monitor.recorded(), cut, MonitorRecorder::rate);
        QVERIFY(figures.sounded);
        QCOMPARE(figures.longestSilence, 0);
        QVERIFY2(figures.largestStepAtJoin <= figures.largestStepElsewhere + 2,
                 qPrintable(QStringLiteral("step at the join %1, elsewhere %2")
                                .arg(figures.largestStepAtJoin)
                                .arg(figures.largestStepElsewhere)));
    }
};

QTEST_MAIN(TestPlayThrough)
#include "test_play_through.moc"
