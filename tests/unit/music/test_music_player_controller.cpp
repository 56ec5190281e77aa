// The player controller with real sound: the audio engine on the test session's null sink, covers
// from the reference server, and an audio session substitute (the real one where the sound
// server's own cork request is the point).
#include "platform/discord/discord_fake.h"
#include "platform/metadata/metadata_reader.h"
#include "player_fixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>

#include <functional>

using namespace std::chrono_literals;
using orvelle::ArtQuality;
using orvelle::ArtworkData;
using orvelle::ArtworkRepository;
using orvelle::ControllerState;
using orvelle::ControllerStatePtr;
using orvelle::MusicPlayerController;
using orvelle::PlayerException;
using orvelle::SettingsRepository;
using orvelle::Song;
using orvelle::platform::AudioInterruptionType;
using orvelle::platform::PreferencesStore;
using orvelle::platform::ProcessingState;
using orvelle::test::MonitorRecorder;
using orvelle::test::PlayerRig;
using orvelle::test::PlayerWorld;
using orvelle::test::wait;

namespace {

// Awaits the task, then stores its place in the order of completion: 1 for the first to finish, 2
// for the next, while 0 means not finished. `slot` and `counter` are references held across the
// suspension, so the caller has to keep them alive until this task has ended. If the awaited task
// throws, neither is touched.
QCoro::Task<void> noteCompletion(QCoro::Task<void> task, int &slot, int &counter) {
    co_await std::move(task);
    slot = ++counter;
}

// A missing level gives an empty object, so a message of another kind yields an empty activity and
// fails the comparison that follows instead of crashing.
QJsonObject activityOf(const QJsonObject &message) {
    return message.value("args").toObject().value("activity").toObject();
}

} // namespace

// One world with its engine, server and cover cache serves the whole class, while the tests build
// their own rig with fresh settings, session and controller. Covers fetched by one test therefore
// stay on disk for the next, and tests that need an uncached cover use an album of their own.
// Asynchronous calls are driven with `wait`; what follows later from signals or the server is
// polled with the QTRY macros.
class TestMusicPlayerController : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and never restarted; `cleanup` puts back the engine state that would
    // carry over.
    PlayerWorld _world;
    // Filled once in `initTestCase` and then only read; a test that needs a variant copies one
    // first.
    Song _a, _b, _twoSeconds, _bare, _missing, _noFiles, _noDuration;

    // Needed before checking that nothing happened: such a check would pass at once if the event
    // loop had not run.
    static void settle() { QTest::qWait(50); } // lets posted states reach their receivers

private Q_SLOTS:
    // The world has to start first, because it generates the tones the songs are copied from. A
    // failure here makes Qt Test skip all the tests.
    void initTestCase() {
        QVERIFY(_world.start());
        _a = PlayerWorld::song(QStringLiteral("a"), QStringLiteral("album-blue"), _world.toneA,
                               QStringLiteral("flac"));
        _b = PlayerWorld::song(QStringLiteral("b"), QStringLiteral("album-green"), _world.toneB,
                               QStringLiteral("mp3"));
        // Short enough to be played to its real end in `theEndOfTheSong`; the 40 s tones cannot
        // run out during a test.
        _twoSeconds = PlayerWorld::song(
            QStringLiteral("two"), QStringLiteral("album-blue"),
            orvelle::test::makeTone(_world.dir.path(), QStringLiteral("two.wav"), 2, {}, 520),
            QStringLiteral("wav"));
        // Has the same sound as `_a` but an album for which no cover is to be had, which leads to
        // the default cover.
        _bare = PlayerWorld::song(QStringLiteral("bare"), QStringLiteral("album-bare"), _world.toneA,
                                  QStringLiteral("flac"));
        // The empty source makes `song` copy nothing: the song lists a file, but that file is not
        // on disk. `_noFiles` below differs in listing none at all, and the two fail with
        // different exceptions.
        _missing = PlayerWorld::song(QStringLiteral("gone"), QStringLiteral("album-blue"), {},
                                     QStringLiteral("flac"));
        _noFiles = _a;
        _noFiles.id = QStringLiteral("nofiles");
        _noFiles.songFiles.clear();
        // A playable file whose metadata gives no duration; the test that uses it checks this
        // first.
        _noDuration = PlayerWorld::song(QStringLiteral("nd"), QStringLiteral("album-blue"),
                                        QStringLiteral(ORVELLE_FIXTURES_DIR "/audio/no_duration.flac"),
                                        QStringLiteral("flac"));
    }

    // Runs after each test, when its rig is already gone. The engine outlives the rig, so leftover
    // voices would spoil the next test's voice count, and a ducked or muted volume its level
    // checks.
    void cleanup() {
        _world.engine->disposeAllSources();
        _world.engine->setGlobalVolume(1.0);
    }

    void initConfiguresTheSessionUnlessSilent() {
        PlayerRig loud(_world);
        // The session is configured during `init`, before any song is asked for.
        QCOMPARE(loud.session->configureCalls, 1);
        QCOMPARE(loud.session->configuration()->streamRole, QStringLiteral("music"));
        // The second rig has a session object of its own, so the first one's call does not show in
        // its count.
        PlayerRig silent(_world, true);
        QCOMPARE(silent.session->configureCalls, 0);
    }

    void playSongStartsAudibly() {
        PlayerRig rig(_world);
        // Listens to what reaches the sink. Started before the song, so the start of the sound is
        // not missed.
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);
        wait(rig.controller->playSong(_a, QStringLiteral("given-id")));

        // The start's own state comes first, without cover data; the cover's colours follow in a
        // state of their own (on a fast machine already while the start was awaited).
        QTRY_VERIFY(rig.controller->state()->artworkData().hqFile().has_value());
        // Exactly two: one for the start and one for the cover. A third would mean a state that
        // changed nothing the test knows of.
        QTRY_COMPARE(states.size(), 2);
        // Taken from the spy and not from the controller, whose current state is already the
        // second one by now.
        const auto state = states[0][0].value<orvelle::ControllerStatePtr>();
        QCOMPARE(states[1][0].value<orvelle::ControllerStatePtr>(), rig.controller->state());
        QCOMPARE(state->currentSong()->id, _a.id);
        QCOMPARE(state->queue().size(), 1);
        QCOMPARE(state->queueIndex(), 0);
        QCOMPARE(state->position(), 0ms);
        QVERIFY(state->isPlaying());
        QCOMPARE(state->processingState(), ProcessingState::ready);
        QVERIFY(state->artworkData().isSameValue(ArtworkData::empty()));
        const auto &item = *state->mediaItem();
        QCOMPARE(item.id, _a.id);
        QCOMPARE(item.title, _a.title);
        QCOMPARE(item.album, _a.album);
        QCOMPARE(item.artist, _a.artist);
        // The tone is 40 s long; the length read from the file may be off by less than 100 ms.
        QVERIFY(qAbs(item.durationOrZero().count() - 40000) < 100);
        QCOMPARE(item.artUri,
                 QUrl::fromLocalFile(ArtworkRepository::getAbsolutePath(_a.albumId, ArtQuality::hq)));
        QVERIFY(item.playable);
        // `localPath` is the same key that externally registered entries use to name their file.
        QCOMPARE(item.extras, (QVariantMap{{"songId", _a.id},
                                           {"fileId", _a.songFiles[0].id},
                                           {"localPath", _a.songFiles[0].localPath()}}));
        // One request for the session to become active, and none to release it.
        QCOMPARE(rig.session->activations, QList<bool>{true});

        // The position shows that the voice advances, the monitor that its sound really comes out;
        // either could hold without the other.
        QTRY_VERIFY(rig.controller->currentPosition() > 300ms);
        QVERIFY(monitor.levelOver(0.5) > orvelle::test::audibleLevel);
    }

    void startingBWhileAPlays() {
        PlayerRig rig(_world);
        wait(rig.controller->playSong(_a, QString()));
        QTRY_VERIFY(rig.controller->state()->artworkData().hqFile().has_value());
        // Kept for the comparison below: B's start must still show A's art.
        const ArtworkData artA = rig.controller->state()->artworkData();
        // Copied out of the optional, because the controller holds another handle once B has
        // started.
        const auto voiceA = *rig.controller->voiceHandle();

        wait(rig.controller->playSong(_b, QString()));
        // Checked without polling: the old voice is already gone when `playSong` returns, so the
        // two songs do not sound together.
        QVERIFY(!_world.engine->isValidVoiceHandle(voiceA));
        QCOMPARE(_world.engine->activeVoiceCount(), 1);
        const auto state = rig.controller->state();
        QCOMPARE(state->queue().size(), 1);
        QCOMPARE(state->queue()[0].id, _b.id);
        QCOMPARE(state->queueIndex(), 0);
        QCOMPARE(state->currentSong()->id, _b.id);
        // The start does not blank the art. A's stays in the state until B's own is loaded, which
        // the polled check below waits for.
        QVERIFY(state->artworkData().isSameValue(artA));
        QTRY_COMPARE(rig.controller->state()->artworkData().hqFilePath(),
                     ArtworkRepository::getAbsolutePath(_b.albumId, ArtQuality::hq));
    }

    // Two starts in quick succession, the first held up by its cover: the one asked for last
    // plays and stays, the first drops out without a state or a sound of its own.
    void theStartRequestedLastWins() {
        PlayerRig rig(_world);
        // Puts B's cover into the cache beforehand, so B's start has no answer to wait for and
        // only the first start is held up.
        QVERIFY(wait(_world.artwork->getArtworkFile(_b.albumId, ArtQuality::hq)).isOk());
        // The copy keeps `_a`'s file, so it would be audible if it did start; the new album id
        // makes it ask the server for a cover not fetched before.
        Song slow = _a;
        slow.id = QStringLiteral("slow");
        slow.albumId = QStringLiteral("album-slow");
        // Has to be in place before the start, which requests the cover straight away.
        _world.server.injectFault(
            QJsonObject{{"path", "/api/images/covers/album-slow/hq"}, {"delayMs", 1500}});
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);

        // B is expected to finish first, giving doneB = 1 and doneA = 2.
        int counter = 0, doneA = 0, doneB = 0;
        // A QCoro task runs as soon as it is called, up to its first suspension. Both starts are
        // thus under way, A's first, before either is awaited.
        auto a = noteCompletion(rig.controller->playSong(slow, QString()), doneA, counter);
        auto b = noteCompletion(rig.controller->playSong(_b, QString()), doneB, counter);
        wait(std::move(b));
        // Read while A is still pending, so that the checks after A's end can tell whether A
        // replaced B's voice.
        const auto voiceB = rig.controller->voiceHandle();
        QVERIFY(voiceB);
        // The overtaken start has to end too. It is awaited here because it writes to `doneA` and
        // `counter`, which live in this function.
        wait(std::move(a));
        QVERIFY2(doneA > doneB, "the slow cover held the first start up");
        settle();
        _world.server.clearFaults();

        QCOMPARE(rig.controller->state()->currentSong()->id, _b.id);
        QCOMPARE(rig.controller->state()->queue().size(), 1);
        QCOMPARE(rig.controller->state()->queue()[0].id, _b.id);
        QVERIFY(rig.controller->state()->isPlaying());
        QCOMPARE(rig.controller->voiceHandle(), voiceB);
        QVERIFY(_world.engine->isValidVoiceHandle(*voiceB));
        QCOMPARE(_world.engine->activeVoiceCount(), 1);
        // One activation for two requested starts: the first dropped out before it asked for the
        // session.
        QCOMPARE(rig.session->activations, QList<bool>{true});
        // The final state alone would not show a brief appearance of the slow song, so each state
        // emitted on the way is checked too.
        for (const auto &args : states) {
            const auto state = args.first().value<orvelle::ControllerStatePtr>();
            QCOMPARE(state->currentSong()->id, _b.id);
        }
    }

    // The cover's answer is held back far longer than a start waits for it: the sound starts from
    // the file on disk with the default cover in the media controls, and the real cover replaces
    // it, there and in the panel's art data, once the answer arrives.
    void aHeldBackCoverDoesNotHoldTheSound() {
        PlayerRig rig(_world);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        // The song and album belong to this test alone, so no earlier test can have cached the
        // cover; the check below makes sure of it.
        const Song song = PlayerWorld::song(QStringLiteral("violet"), QStringLiteral("album-violet"),
                                            _world.toneB, QStringLiteral("mp3"));
        const QString coverPath = ArtworkRepository::getAbsolutePath(song.albumId, ArtQuality::hq);
        QVERIFY(!QFileInfo::exists(coverPath));
        const QUrl defaultCover = QUrl::fromLocalFile(MusicPlayerController::defaultCoverPath());
        // The delay has to be well beyond both the start's own wait and the checks made before the
        // cover arrives.
        _world.server.injectFault(
            QJsonObject{{"path", "/api/images/covers/album-violet/hq"}, {"delayMs", 8000}});

        wait(rig.controller->playSong(song, QString()));
        // Started while the cover is still held back.
        QVERIFY(!QFileInfo::exists(coverPath));
        QCOMPARE(rig.controller->state()->currentSong()->id, song.id);
        QVERIFY(rig.controller->state()->isPlaying());
        // The address is held in two places, the current item and its queue entry; both have to
        // agree here and again after the cover arrives.
        QCOMPARE(rig.controller->state()->mediaItem()->artUri, defaultCover);
        QCOMPARE(rig.controller->state()->queue()[0].artUri, defaultCover);
        QVERIFY(rig.controller->voiceHandle().has_value());
        QTRY_VERIFY(rig.controller->currentPosition() > 300ms);
        QVERIFY(monitor.levelOver(0.5) > orvelle::test::audibleLevel);
        // Checked again after listening, which shows that the sound was heard before the cover
        // came and not thanks to it.
        QVERIFY(!QFileInfo::exists(coverPath));
        QVERIFY(rig.controller->state()->artworkData().isSameValue(ArtworkData::empty()));

        // The usual 5 s of QTRY_VERIFY would run out before the 8 s delay is over.
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->state()->artworkData().hqFile().has_value(), 20000);
        const QUrl cover = QUrl::fromLocalFile(coverPath);
        QCOMPARE(rig.controller->state()->artworkData().hqFileUrl(), cover);
        QCOMPARE(rig.controller->state()->mediaItem()->artUri, cover);
        QCOMPARE(rig.controller->state()->queue()[0].artUri, cover);
        QVERIFY(rig.controller->state()->isPlaying());
        // Replacing the cover must leave the playing voice alone.
        QVERIFY(_world.engine->isValidVoiceHandle(*rig.controller->voiceHandle()));
        // Played again, the entry keeps the real cover.
        wait(rig.controller->stop());
        // Starts from the stored queue entry, so the default cover would come back here if only
        // the current item had been updated.
        wait(rig.controller->play());
        QCOMPARE(rig.controller->state()->mediaItem()->artUri, cover);
        _world.server.clearFaults();
    }

    void stopThenPlayStartsFromZero() {
        PlayerRig rig(_world);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        wait(rig.controller->playSong(_a, QString()));
        // Far from zero, so that a later position near zero can come only from a new start.
        wait(rig.controller->seek(20s));
        QCOMPARE(rig.controller->state()->position(), 20s);
        QTRY_VERIFY(rig.controller->currentPosition() > 20s);

        wait(rig.controller->stop());
        auto state = rig.controller->state();
        QVERIFY(!state->isPlaying());
        QCOMPARE(state->processingState(), ProcessingState::idle);
        // Stopping rewinds but does not forget: the position is 0 while the item, the song and the
        // queue index stay, which is what lets `play` start again without being given a song.
        QCOMPARE(state->position(), 0ms);
        QCOMPARE(state->mediaItem()->id, _a.id);
        QCOMPARE(state->currentSong()->id, _a.id);
        QCOMPARE(state->queueIndex(), 0);
        QCOMPARE(rig.controller->currentPosition(), 0ms);
        // Stopping gives the session back; the last request recorded is the release.
        QCOMPARE(rig.session->activations.last(), false);
        // Gives sound already on its way to the sink time to run out before the level is read.
        QTest::qWait(200);
        QVERIFY(monitor.levelOver(0.3) < orvelle::test::silentLevel);

        wait(rig.controller->play());
        state = rig.controller->state();
        QVERIFY(state->isPlaying());
        QCOMPARE(state->processingState(), ProcessingState::ready);
        QTRY_VERIFY(rig.controller->currentPosition() > 100ms);
        // The upper bound tells a start from zero from a return to the 20 s position.
        QVERIFY(rig.controller->currentPosition() < 10s);
        QVERIFY(monitor.levelOver(0.3) > orvelle::test::audibleLevel);
    }

    void transportBeforeAnySongEmitsNothing() {
        PlayerRig rig(_world);
        // With an empty queue each of these calls has to complete normally, without throwing and
        // without emitting a state, not even one equal to the initial state.
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);
        wait(rig.controller->play());
        wait(rig.controller->pause());
        wait(rig.controller->togglePlayPause());
        wait(rig.controller->seek(5s));
        wait(rig.controller->playFromQueueIndex(0));
        settle();
        QVERIFY(states.isEmpty());
        QCOMPARE(rig.controller->state(), ControllerState::initial());
        QCOMPARE(rig.controller->currentPosition(), 0ms);
    }

    void pauseAndResume() {
        PlayerRig rig(_world);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        wait(rig.controller->playSong(_a, QString()));
        QTRY_VERIFY(rig.controller->currentPosition() > 200ms);
        wait(rig.controller->togglePlayPause());
        QVERIFY(!rig.controller->state()->isPlaying());
        // A paused song stays `ready`, whereas a stopped one is `idle`; the voice is kept for
        // resuming.
        QCOMPARE(rig.controller->state()->processingState(), ProcessingState::ready);
        QTest::qWait(300);
        // Read before and after the level measurement: equal values show that the position stands
        // still during the pause.
        const auto paused = rig.controller->currentPosition();
        QVERIFY(monitor.levelOver(0.4) < orvelle::test::silentLevel);
        QCOMPARE(rig.controller->currentPosition(), paused);
        wait(rig.controller->togglePlayPause());
        QVERIFY(rig.controller->state()->isPlaying());
        QTRY_VERIFY(rig.controller->currentPosition() > paused + 200ms);
        QVERIFY(monitor.levelOver(0.3) > orvelle::test::audibleLevel);
    }

    // The sound played to its end: not playing, at the song's length, completed; a second entry
    // in the queue is not started; play starts the same song again from the beginning.
    void theEndOfTheSong() {
        PlayerRig rig(_world);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        wait(rig.controller->playSong(_twoSeconds, QString()));
        // Taken from the item and not written as 2000, because the position at the end has to
        // equal this very value.
        const auto length = rig.controller->state()->mediaItem()->durationOrZero();
        QVERIFY(qAbs(length.count() - 2000) < 100);
        // A second playable entry, so that staying at index 0 after the end means something. The
        // rig leaves continuous play off, so nothing moves on to this entry.
        orvelle::platform::MediaItem next;
        next.id = QStringLiteral("next");
        next.extras = {{QStringLiteral("localPath"), _a.songFiles[0].localPath()}};
        wait(rig.controller->registerExternalQueueItem(next));

        // The song takes 2 s; the longer limit leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->state()->processingState(), ProcessingState::completed,
                                  10000);
        auto state = rig.controller->state();
        QVERIFY(!state->isPlaying());
        QCOMPARE(state->position(), length);
        QCOMPARE(rig.controller->currentPosition(), length);
        QCOMPARE(state->queueIndex(), 0);
        QCOMPARE(state->queue().size(), 2);
        QCOMPARE(state->mediaItem()->id, _twoSeconds.id);
        // The voice is gone after the end, so the play below has to create a new one and cannot
        // merely resume.
        QCOMPARE(_world.engine->activeVoiceCount(), 0);
        QTest::qWait(300);
        // Still the same state 300 ms later: neither the second entry nor another state follows
        // the end.
        QCOMPARE(rig.controller->state(), state);
        QVERIFY(monitor.levelOver(0.25) < orvelle::test::silentLevel);

        wait(rig.controller->play());
        state = rig.controller->state();
        QVERIFY(state->isPlaying());
        QCOMPARE(state->processingState(), ProcessingState::ready);
        QCOMPARE(state->position(), 0ms);
        QCOMPARE(state->queueIndex(), 0);
        QCOMPARE(state->mediaItem()->id, _twoSeconds.id);
        QTRY_VERIFY(rig.controller->currentPosition() > 100ms);
        // Below the song's 2 s, so this is a position in the new run and not the length reported
        // at the end.
        QVERIFY(rig.controller->currentPosition() < 1500ms);
        QVERIFY(monitor.levelOver(0.2) > orvelle::test::audibleLevel);

        // Seeking to the length is the end as well.
        wait(rig.controller->seek(length));
        // Not polled: the song is already completed when `seek` returns, with no wait for the
        // engine to report an end.
        QCOMPARE(rig.controller->state()->processingState(), ProcessingState::completed);
        QCOMPARE(rig.controller->state()->position(), length);
        QCOMPARE(_world.engine->activeVoiceCount(), 0);
    }

    void registeredEntryPlaysItsExtrasPath() {
        orvelle::test::FakeDiscord discordApp;
        // The substitute has to be listening before the rig's client connects to this socket.
        QVERIFY(
            discordApp.listen(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/discord-ipc-0")));
        PlayerRig rig(_world);
        rig.discord.initialize(QStringLiteral("42"));
        QVERIFY(wait(rig.discord.connectToDiscord()));
        wait(rig.controller->playSong(_a, QString()));
        // Two frames: the first from connecting, the second the activity for the song.
        QTRY_COMPARE(discordApp.frames.size(), 2);

        orvelle::platform::MediaItem item;
        item.id = QStringLiteral("external");
        item.title = QStringLiteral("From the desktop");
        // The path is all the entry says about its sound; there is no song behind it.
        item.extras = {{QStringLiteral("localPath"), _world.toneB}};
        wait(rig.controller->registerExternalQueueItem(item));
        // Registering appends to the queue and leaves the current entry alone.
        QCOMPARE(rig.controller->state()->queue().size(), 2);
        QCOMPARE(rig.controller->state()->queueIndex(), 0);

        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        wait(rig.controller->playFromQueueIndex(1));
        const auto state = rig.controller->state();
        QCOMPARE(state->queueIndex(), 1);
        QCOMPARE(state->mediaItem()->id, QStringLiteral("external"));
        // The item and the song part ways here: the item is the external entry, while
        // `currentSong` stays the last real song.
        QCOMPARE(state->currentSong()->id, _a.id);
        QTRY_VERIFY(rig.controller->currentPosition() > 200ms);
        QVERIFY(monitor.levelOver(0.3) > orvelle::test::audibleLevel);
        QTest::qWait(200);
        QCOMPARE(discordApp.frames.size(), 2); // no presence for an entry without a song

        // Indices outside the queue are ignored; an entry without any path plays nothing.
        wait(rig.controller->playFromQueueIndex(2));
        wait(rig.controller->playFromQueueIndex(-1));
        // Becomes index 2, the same index that was ignored above while the queue held two entries.
        // Now the index is valid, and it is the lack of a path that prevents the start.
        orvelle::platform::MediaItem pathless;
        pathless.id = QStringLiteral("nothing");
        wait(rig.controller->registerExternalQueueItem(pathless));
        const auto voice = rig.controller->voiceHandle();
        wait(rig.controller->playFromQueueIndex(2));
        // The entry that was playing keeps its voice and its place in the queue.
        QCOMPARE(rig.controller->voiceHandle(), voice);
        QCOMPARE(rig.controller->state()->queueIndex(), 1);
    }

    void silentModeGoesThroughTheStates() {
        PlayerRig rig(_world, true);
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        wait(rig.controller->playSong(_a, QString()));
        QVERIFY(rig.controller->state()->isPlaying());
        QCOMPARE(rig.controller->state()->processingState(), ProcessingState::ready);
        // The states say playing although there is no voice. Code that uses the handle has to
        // allow for this.
        QVERIFY(!rig.controller->voiceHandle());
        QCOMPARE(rig.session->configureCalls, 0);
        QVERIFY(rig.session->activations.isEmpty());
        QVERIFY(monitor.levelOver(0.5) < orvelle::test::silentLevel);
        // The position comes from a voice, so without one it stays at 0 even while the state says
        // playing.
        QCOMPARE(rig.controller->currentPosition(), 0ms);

        // Without a voice, toggling and seeking do nothing: the state is unchanged and still says
        // playing. Stopping, below, does work.
        const auto before = rig.controller->state();
        wait(rig.controller->togglePlayPause());
        wait(rig.controller->seek(3s));
        QCOMPARE(rig.controller->state(), before);
        QVERIFY(rig.controller->state()->isPlaying());

        wait(rig.controller->stop());
        QVERIFY(!rig.controller->state()->isPlaying());
        QCOMPARE(rig.controller->state()->processingState(), ProcessingState::idle);

        // The switch counts at the next start.
        wait(rig.settings.setDummySoundEnabled(false));
        wait(rig.controller->play());
        QVERIFY(rig.controller->voiceHandle().has_value());
        // `init` skipped the configuration in silent mode; the first audible start makes up for
        // it, once.
        QCOMPARE(rig.session->configureCalls, 1);
        QVERIFY(monitor.levelOver(0.4) > orvelle::test::audibleLevel);
    }

    void songWithoutACoverGetsTheDefaultOne() {
        PlayerRig rig(_world);
        // An earlier test may have left the file behind. Removing it makes this start write it
        // anew, so the comparison below checks what was written now.
        QFile::remove(MusicPlayerController::defaultCoverPath());
        wait(rig.controller->playSong(_bare, QString()));
        const QString cover = MusicPlayerController::defaultCoverPath();
        QCOMPARE(rig.controller->state()->mediaItem()->artUri, QUrl::fromLocalFile(cover));
        QFile asset(QStringLiteral(":/Orvelle/assets/default-cover.png"));
        QVERIFY(asset.open(QIODevice::ReadOnly));
        QFile written(cover);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The bytes are those of the bundled resource, copied without being decoded and encoded
        // again.
        QCOMPARE(written.readAll(), asset.readAll());
        QTRY_VERIFY(rig.controller->state()->artworkData().isSameValue(ArtworkData::empty()));
        QVERIFY(rig.controller->state()->isPlaying());
    }

    // A cover that cannot be decoded counts as none: the previous song's colours go, the media
    // controls show the default cover, and the bad file leaves the cache.
    void songWithAnUndecodableCoverGetsTheDefaultOne() {
        PlayerRig rig(_world);
        wait(rig.controller->playSong(_a, QString()));
        // A's art has to be in first; otherwise the empty art expected below could simply be that
        // of a state before any cover.
        QTRY_VERIFY(!rig.controller->state()->artworkData().isSameValue(ArtworkData::empty()));

        const Song broken = PlayerWorld::song(QStringLiteral("broken"), QStringLiteral("album-broken"),
                                              _world.toneB, QStringLiteral("mp3"));
        wait(rig.controller->playSong(broken, QString()));
        QTRY_VERIFY(rig.controller->state()->artworkData().isSameValue(ArtworkData::empty()));
        // Polled, because the cover can turn out to be undecodable after the start has already
        // returned.
        QTRY_COMPARE(rig.controller->state()->mediaItem()->artUri,
                     QUrl::fromLocalFile(MusicPlayerController::defaultCoverPath()));
        QVERIFY(!QFileInfo::exists(ArtworkRepository::getAbsolutePath(broken.albumId, ArtQuality::hq)));
        QCOMPARE(rig.controller->state()->currentSong()->id, broken.id);
        QVERIFY(rig.controller->state()->isPlaying());
    }

    void fileWithoutDurationIsPlayedWithZero() {
        // Makes sure of the fixture itself: with a readable duration the rest would not test the
        // missing one.
        QVERIFY(
            !orvelle::platform::MetadataReader::duration(_noDuration.songFiles[0].localPath()).has_value());
        orvelle::test::FakeDiscord discordApp;
        QVERIFY(
            discordApp.listen(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/discord-ipc-0")));
        PlayerRig rig(_world);
        rig.discord.initialize(QStringLiteral("42"));
        QVERIFY(wait(rig.discord.connectToDiscord()));
        wait(rig.controller->playSong(_noDuration, QString()));
        // A present zero, not an empty optional.
        QCOMPARE(rig.controller->state()->mediaItem()->duration, std::optional(0ms));
        QTRY_COMPARE(discordApp.frames.size(), 2);
        // Frame 0 comes from connecting, so the activity is frame 1.
        const QJsonObject timestamps = activityOf(discordApp.frames[1].json).value("timestamps").toObject();
        const qint64 start = timestamps["start"].toInteger();
        const qint64 end = timestamps["end"].toInteger();
        // With no known duration the end is about equal to the start. Had the file's real 1200 ms
        // been added, the difference would be over the limit of 1000.
        QVERIFY(end >= start);
        QVERIFY2(end - start < 1000, "nothing is added to the end time"); // the file lasts 1.2 s
        QTRY_VERIFY(rig.controller->currentPosition() > 100ms);
    }

    void failedStartsChangeNothing_data() {
        QTest::addColumn<bool>("withoutFiles");
        QTest::newRow("no files") << true;
        QTest::newRow("file not on disk") << false;
    }

    void failedStartsChangeNothing() {
        QFETCH(bool, withoutFiles);
        PlayerRig rig(_world);
        wait(rig.controller->playSong(_a, QString()));
        // The cover's state for `_a` has to arrive before the spy is made, or it would be counted
        // as a state of the failed start.
        QTRY_VERIFY(rig.controller->state()->artworkData().hqFile().has_value());
        settle();
        const auto before = rig.controller->state();
        const auto voice = rig.controller->voiceHandle();
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);
        // The two failures arise at different points: without files there is nothing to choose,
        // which the controller reports itself; with a file that is not on disk it is the reading
        // of the metadata that throws.
        if (withoutFiles)
            QVERIFY_THROWS_EXCEPTION(PlayerException, wait(rig.controller->playSong(_noFiles, QString())));
        else
            QVERIFY_THROWS_EXCEPTION(orvelle::platform::MetadataException,
                                     wait(rig.controller->playSong(_missing, QString())));
        settle();
        QVERIFY(states.isEmpty());
        QCOMPARE(rig.controller->state(), before);
        // Both failures come before the old voice is touched, so `_a` plays on. Compare
        // `undecodableFileFailsTheStart`, where the failure comes too late for that.
        QCOMPARE(rig.controller->voiceHandle(), voice);
        QVERIFY(_world.engine->isValidVoiceHandle(*voice));
    }

    // A file the engine cannot play (reached through an external entry, whose start reads no
    // metadata): the old sound is already stopped, nothing is emitted, the start fails, and the
    // next good start recovers.
    void undecodableFileFailsTheStart() {
        PlayerRig rig(_world);
        wait(rig.controller->playSong(_a, QString()));
        orvelle::platform::MediaItem item;
        item.id = QStringLiteral("text");
        item.extras = {
            {QStringLiteral("localPath"), QStringLiteral(ORVELLE_FIXTURES_DIR "/audio/not_audio.mp3")}};
        wait(rig.controller->registerExternalQueueItem(item));
        settle();
        // Taken once the queue already holds the bad entry, so that registering it does not count
        // as a change.
        const auto before = rig.controller->state();
        QSignalSpy states(rig.controller.get(), &MusicPlayerController::stateChanged);
        QVERIFY_THROWS_EXCEPTION(orvelle::platform::AudioEngineException,
                                 wait(rig.controller->playFromQueueIndex(1)));
        settle();
        QVERIFY(states.isEmpty());
        QCOMPARE(rig.controller->state(), before);
        // The state is still the one from before although no voice is left; the handle must not be
        // taken as valid on the strength of the state alone.
        QCOMPARE(_world.engine->activeVoiceCount(), 0);
        wait(rig.controller->playSong(_b, QString()));
        QCOMPARE(rig.controller->state()->currentSong()->id, _b.id);
        QCOMPARE(_world.engine->activeVoiceCount(), 1);
    }

    void interruptions() {
        PlayerRig rig(_world);
        wait(rig.controller->playSong(_a, QString()));
        QTRY_VERIFY(rig.controller->currentPosition() > 100ms);

        // The signal reaches the controller directly, so the check right after it sees the volume
        // still above 0.1: it fades down and does not jump.
        Q_EMIT rig.session->interruptionEvent(true, AudioInterruptionType::duck);
        QVERIFY(_world.engine->globalVolume() > 0.1);
        QTRY_COMPARE(_world.engine->globalVolume(), 0.1);
        Q_EMIT rig.session->interruptionEvent(false, AudioInterruptionType::duck);
        // The way back is a fade as well; right after the signal the full volume is not yet
        // reached.
        QVERIFY(_world.engine->globalVolume() < 1.0);
        QTRY_COMPARE(_world.engine->globalVolume(), 1.0); // back at the user's volume
        QVERIFY(rig.controller->state()->isPlaying());

        Q_EMIT rig.session->interruptionEvent(true, AudioInterruptionType::pause);
        QTRY_VERIFY(!rig.controller->state()->isPlaying());
        // The voice is paused, not stopped, so the handle stays usable for the `play` below.
        QVERIFY(_world.engine->getPause(*rig.controller->voiceHandle()));
        Q_EMIT rig.session->interruptionEvent(false, AudioInterruptionType::pause);
        settle();
        QVERIFY(!rig.controller->state()->isPlaying()); // nothing resumes on its own

        // Playing again before each further event, since a song still paused from the last one
        // would pass the check without the event doing anything.
        wait(rig.controller->play());
        Q_EMIT rig.session->becomingNoisy();
        QTRY_VERIFY(!rig.controller->state()->isPlaying());
        wait(rig.controller->play());
        // An interruption of unknown kind pauses, as one of kind `pause` does.
        Q_EMIT rig.session->interruptionEvent(true, AudioInterruptionType::unknown);
        QTRY_VERIFY(!rig.controller->state()->isPlaying());
    }

    // The engine follows the user's volume, muting and a duck at a share of it; the duck's end
    // returns to whatever the user's volume is by then.
    void volumeMuteAndDuck() {
        PlayerRig rig(_world);
        QCOMPARE(rig.controller->state()->volume(), 1.0); // absent from the settings
        wait(rig.controller->playSong(_a, QString()));
        QTRY_VERIFY(rig.controller->currentPosition() > 100ms);

        // `heard` is the volume the engine should settle at after the step; `what` names the step
        // in a failure message.
        struct Step {
            const char *what;
            std::function<void()> act;
            double heard;
        };
        // The steps build on each other and cannot be reordered. A duck takes a tenth of the
        // user's volume: 0.5 gives 0.05, and 0.8 set during the duck gives 0.08 at once and 0.8
        // when it ends. 7.0 is clamped to 1.0. Muting wins over a duck, whose start and end both
        // stay at 0.
        const QList<Step> steps{
            {"volume", [&] { rig.controller->setVolume(0.5); }, 0.5},
            {"out of range", [&] { rig.controller->setVolume(7.0); }, 1.0},
            {"volume again", [&] { rig.controller->setVolume(0.5); }, 0.5},
            {"duck", [&] { Q_EMIT rig.session->interruptionEvent(true, AudioInterruptionType::duck); }, 0.05},
            {"volume while ducked", [&] { rig.controller->setVolume(0.8); }, 0.08},
            {"duck ends", [&] { Q_EMIT rig.session->interruptionEvent(false, AudioInterruptionType::duck); },
             0.8},
            {"mute", [&] { rig.controller->setMuted(true); }, 0.0},
            {"duck while muted",
             [&] { Q_EMIT rig.session->interruptionEvent(true, AudioInterruptionType::duck); }, 0.0},
            {"duck ends while muted",
             [&] { Q_EMIT rig.session->interruptionEvent(false, AudioInterruptionType::duck); }, 0.0},
            {"unmute", [&] { rig.controller->setMuted(false); }, 0.8},
            {"mute, then move the volume",
             [&] {
                 rig.controller->setMuted(true);
                 // Moving the volume while muted also unmutes, so 0.6 is heard and not 0.
                 rig.controller->setVolume(0.6);
             },
             0.6},
        };
        // Polled because changes may fade, and compared with a tolerance because products such as
        // 0.8 × 0.1 are not exact in floating point.
        for (const Step &step : steps) {
            step.act();
            QTRY_VERIFY2(qAbs(_world.engine->globalVolume() - step.heard) < 1e-9, step.what);
        }
        QVERIFY(!rig.controller->state()->muted());
        QCOMPARE(rig.controller->state()->volume(), 0.6);

        // Saved once the changes stop, and read back by the next start.
        QTRY_COMPARE(rig.settings.volume(), 0.6);
        // A second store on the same file, so the value has to come from disk and not from the
        // memory of the rig's own store.
        PreferencesStore reopened(rig.store.filePath());
        QCOMPARE(SettingsRepository(reopened).volume(), 0.6);
        // Stands for the next start of the program: a new controller on the same engine,
        // initialised from the reopened settings.
        auto again = MusicPlayerController::createDetached();
        again->attach(_world.engine.get(), rig.session, &rig.discord);
        SettingsRepository settings(reopened);
        wait(again->init(*_world.artwork, settings));
        QCOMPARE(again->state()->volume(), 0.6);
        QTRY_VERIFY(qAbs(_world.engine->globalVolume() - 0.6) < 1e-9);
        wait(rig.controller->stop());
        _world.engine->setGlobalVolume(1.0);
    }

    // The one-song queue has no previous and no next entry; asking for them changes nothing.
    void previousAndNextWithOneSong() {
        PlayerRig rig(_world);
        wait(rig.controller->playSong(_a, QString()));
        // Lets states still posted by the start arrive before the one to compare with is taken.
        settle();
        QVERIFY(!rig.controller->state()->hasPrevious());
        QVERIFY(!rig.controller->state()->hasNext());
        const ControllerStatePtr before = rig.controller->state();
        wait(rig.controller->next());
        wait(rig.controller->previous());
        QCOMPARE(rig.controller->state(), before);
        QCOMPARE(rig.controller->state()->currentSong()->id, _a.id);
    }

    // The sound server's own cork request (module-role-cork, when a phone stream starts) pauses.
    void phoneStreamPausesPlayback() {
        PlayerRig rig(_world);
        // Replaces the rig's substitute session with the real one, on the sound-server connection
        // the engine already uses. The cork request comes from the server and would not reach a
        // substitute.
        rig.controller->attach(_world.engine.get(),
                               std::make_shared<orvelle::platform::PulseAudioSession>(_world.output),
                               &rig.discord);
        wait(rig.controller->playSong(_a, QString()));
        QTRY_VERIFY(rig.controller->currentPosition() > 100ms);
        const QString ring =
            orvelle::test::makeTone(_world.dir.path(), QStringLiteral("ring.wav"), 1, {}, 880);
        QProcess phone;
        auto env = QProcessEnvironment::systemEnvironment();
        // The PulseAudio client library reads this variable and gives the stream the role "phone",
        // which is what the server's module reacts to.
        env.insert(QStringLiteral("PULSE_PROP"), QStringLiteral("media.role=phone"));
        phone.setProcessEnvironment(env);
        phone.start(QStringLiteral("paplay"), {ring});
        QVERIFY(phone.waitForStarted());
        // The request passes from another process through the sound server, hence the longer
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.controller->state()->isPlaying(), 10000);
        QVERIFY(_world.engine->getPause(*rig.controller->voiceHandle()));
        // Waits for the phone stream to end, as only then could the server lift its request;
        // playback must stay paused even so.
        QTRY_COMPARE_WITH_TIMEOUT(phone.state(), QProcess::NotRunning, 10000);
        settle();
        QVERIFY(!rig.controller->state()->isPlaying());
    }

    // An activity is published only when the setting is on and the client is connected; each of
    // the other rows takes away one of the two.
    void presenceActivity_data() {
        QTest::addColumn<bool>("settingOn");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("published");
        QTest::newRow("on and connected") << true << true << true;
        QTest::newRow("setting off") << false << true << false;
        QTest::newRow("not connected") << true << false << false;
    }

    void presenceActivity() {
        QFETCH(bool, settingOn);
        QFETCH(bool, connect);
        QFETCH(bool, published);
        orvelle::test::FakeDiscord discordApp;
        QVERIFY(
            discordApp.listen(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/discord-ipc-0")));
        PlayerRig rig(_world);
        wait(rig.settings.setDiscordRPCEnabled(settingOn));
        rig.discord.initialize(QStringLiteral(ORVELLE_DISCORD_APP_ID));
        if (connect)
            QVERIFY(wait(rig.discord.connectToDiscord()));
        // Counted after connecting, so that frames from the connection itself are left out;
        // without a connection it is 0.
        const int framesBefore = int(discordApp.frames.size());

        // The two clock readings enclose the start, so the timestamps can be checked against a
        // window without knowing the exact moment.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        wait(rig.controller->playSong(_a, QString()));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        wait(rig.controller->pause());
        wait(rig.controller->seek(1s));
        // Gives unwanted frames time to arrive before they are counted.
        QTest::qWait(200);
        if (!published) {
            QCOMPARE(discordApp.frames.size(), framesBefore);
            return;
        }
        QCOMPARE(discordApp.frames.size(), framesBefore + 1); // pausing and seeking publish nothing
        const QJsonObject message = discordApp.frames.last().json;
        QCOMPARE(message["cmd"].toString(), QStringLiteral("SET_ACTIVITY"));
        QJsonObject activity = activityOf(message);
        const QJsonObject timestamps = activity.value("timestamps").toObject();
        const qint64 start = timestamps["start"].toInteger();
        const qint64 end = timestamps["end"].toInteger();
        QVERIFY(start >= before && start <= after);
        const qint64 duration = rig.controller->state()->mediaItem()->durationOrZero().count();
        // Allows the two timestamps to come from separate clock readings within the window: with a
        // 40000 ms song and a start that took 300 ms, anything from 40000 to 40300 passes.
        QVERIFY(end - start >= duration && end - start <= duration + (after - before));
        // The timestamps differ from run to run. With them taken out, the rest is compared as a
        // whole, so an extra field fails as surely as a missing one.
        activity.remove(QStringLiteral("timestamps"));
        const QJsonObject expected{
            {"type", 2},
            {"details", _a.title},
            {"assets",
             QJsonObject{{"large_image", _world.server.baseUrl() + "/api/images/covers/album-blue/hq"},
                         {"large_text", _a.artist + QStringLiteral(" \u2013 ") + _a.title}}},
            {"buttons", QJsonArray{QJsonObject{{"label", QStringLiteral("\u266C Play on Orvelle")},
                                               {"url", QStringLiteral(ORVELLE_PROJECT_URL)}}}}};
        QCOMPARE(activity, expected);
    }
};

QTEST_MAIN(TestMusicPlayerController)
#include "test_music_player_controller.moc"
