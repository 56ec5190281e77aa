// The media session bridge end to end: the real player controller playing generated songs on the
// test environment's PulseAudio sink, the media session on the real session bus, and desktop
// clients (playerctl, plain D-Bus) driving it.

#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/app_audio_handler.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/http/http_client.h"
#include "platform/media_session/media_session_service.h"
#include "platform/media_session/mpris_player.h"
#include "platform/preferences/preferences_store.h"
#include "player_on_the_bus.h"
#include "support/mpris_client.h"

#include <QCoroProcess>
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle;
using namespace std::chrono_literals;
using orvelle::test::playerctl;
using orvelle::test::runProcess;
using orvelle::test::succeeds;
using std::chrono::milliseconds;

namespace {

// An upper bound in milliseconds, not a delay: the polling macros return as soon as their
// condition holds, so the full time is spent only by a check that fails.
constexpr int waitMs = 15000;

} // namespace

// QtTest runs the private slots in the order they are declared, and all of them share one player,
// one session and one client. State carries over from one test to the next, so a test that needs a
// song starts it itself, while the checks on the untouched player and on the first song depend on
// their place in the order. Results are read at three points: the controller's state, the state
// the handler publishes, and what a client sees on the bus.
class TestMprisBridge : public QObject {
    Q_OBJECT

private:
    // Declared before the rig and so destroyed after it: the preferences store, which the rig's
    // stop() leaves standing, goes while the folder of its settings file still exists.
    QTemporaryDir _dir;
    test::PlayerOnTheBus _rig;
    Song _long;
    Song _other;
    Song _noDuration;

    // This and the two accessors below go through the rig's pointers, so they may be used only
    // after initTestCase has started the rig and before cleanupTestCase stops it.
    MusicPlayerController &controller() { return *_rig.controller; }
    AppAudioHandler &handler() { return _rig.handler(); }
    QString name() const { return _rig.busName(); }

    // Derives every field from the id, so expected values can be written out by hand: "long" gives
    // "Title long", "album-long" and a file with the id "file-long". No length is set here.
    static Song songWithFile(const QString &id, const QString &format) {
        Song song;
        song.id = id;
        song.title = QStringLiteral("Title ") + id;
        song.artist = QStringLiteral("Artist ") + id;
        song.album = QStringLiteral("Album ") + id;
        song.albumId = QStringLiteral("album-") + id;
        song.songFiles = {RemoteFile{QStringLiteral("file-") + id, format}};
        return song;
    }

    // Starts a song and waits until the session has published it as playing.
    void start(const Song &song) {
        QVERIFY(QCoro::waitFor(succeeds(controller().playSong(song, song.songFiles.first().id))));
        // The id is compared as well as the playing flag, because the song of the test before may
        // still be playing and would satisfy the flag alone. The item is tested first since there
        // is none until a song has been started.
        QTRY_VERIFY_WITH_TIMEOUT(handler().mediaItem() && handler().mediaItem()->id == song.id &&
                                     handler().playbackState().playing,
                                 waitMs);
    }

    // MPRIS gives Position in microseconds. The integer division drops any part of a millisecond,
    // so 2000999 becomes 2000 ms.
    [[nodiscard]] milliseconds publishedPosition() const {
        return milliseconds(_rig.client->properties(name()).value(QStringLiteral("Position")).toLongLong() /
                            1000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        // The slash at the end belongs to the value: file names are appended to
        // appSupportDirectory() directly, as showsTheStartedSong does for the default cover.
        setAppSupportDirectory(_dir.path() + QLatin1Char('/'));
        // Neither ffmpeg nor QFile::copy creates missing folders, so this has to come before the
        // song files are written.
        QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("downloaded"))));

        // A song long enough to seek in, one without a length in its metadata, and a short one.
        _long = songWithFile(QStringLiteral("long"), QStringLiteral("flac"));
        // A stereo tone of exactly 60 seconds. The tests count on that length: 60000000 in the
        // published metadata, and 60 s as the place where seeks past the end stop. With -y ffmpeg
        // never stops to ask about overwriting.
        const auto made = QCoro::waitFor(runProcess(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=60"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-y"), _long.songFiles.first().localPath()}));
        QCOMPARE(made.exitCode, 0);
        _noDuration = songWithFile(QStringLiteral("nodur"), QStringLiteral("flac"));
        QVERIFY(QFile::copy(QStringLiteral(ORVELLE_FIXTURES_DIR "/audio/no_duration.flac"),
                            _noDuration.songFiles.first().localPath()));
        _other = songWithFile(QStringLiteral("other"), QStringLiteral("flac"));
        // The tests expect this sound to last two seconds, within 100 ms, and bound their waits
        // and positions by it. Another fixture would need those numbers changed too.
        QVERIFY(QFile::copy(QStringLiteral(ORVELLE_FIXTURES_DIR "/audio/melody.flac"),
                            _other.songFiles.first().localPath()));

        // No server: covers fall back to the default cover file.
        _rig.http->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        platform::MediaSessionConfig config;
        config.androidNotificationChannelId = QStringLiteral("net.quillmark.orvelle.channel.audio");
        config.androidNotificationChannelName = QStringLiteral("Music playback");
        // Comes last, once the songs are in place and the cover server's address is set. When it
        // fails, QtTest runs none of the tests, so they need not check the rig's pointers.
        QVERIFY(_rig.start(_dir.filePath(QStringLiteral("settings.json")), config));
    }

    void cleanupTestCase() { _rig.stop(); }

    // Runs first: nothing has been started yet, so there is nothing to play, pause or seek in.
    void startsStoppedWithTheControls() {
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        const auto props = _rig.client->properties(name());
        QCOMPARE(props.value(QStringLiteral("Metadata")).toMap(), QVariantMap());
        QCOMPARE(props.value(QStringLiteral("Position")).toLongLong(), 0);
        QCOMPARE(props.value(QStringLiteral("CanPlay")).toBool(), false);
        QCOMPARE(props.value(QStringLiteral("CanPause")).toBool(), false);
        QCOMPARE(props.value(QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(props.value(QStringLiteral("CanGoPrevious")).toBool(), false);
        QCOMPARE(props.value(QStringLiteral("CanSeek")).toBool(), false);

        const auto &state = handler().playbackState();
        QStringList labels;
        for (const auto &control : state.controls)
            labels << control.label;
        // The comparison covers the order as well as the names. The second control reads "Play"
        // because nothing is playing.
        QCOMPARE(labels, (QStringList{"Previous", "Play", "Stop", "Next"}));
        QCOMPARE(state.processingState, platform::ProcessingState::idle);
        QVERIFY(!state.queueIndex);
        QVERIFY(handler().queue().isEmpty());
        QVERIFY(!handler().mediaItem());
    }

    void showsTheStartedSong() {
        start(_long);
        const auto out =
            playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                       QStringLiteral("{{mpris:trackid}}|{{mpris:length}}|{{mpris:artUrl}}|"
                                      "{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}|{{status}}")})
                .out;
        // The art is published as a URL rather than a path, and fully encoded, so the expected
        // text has to be built the same way to match character by character.
        const QString cover = QUrl::fromLocalFile(appSupportDirectory() + QStringLiteral("default-cover.png"))
                                  .toString(QUrl::FullyEncoded);
        // The track id is an object path ending in the song's id with a "t" before it, and
        // playerctl prints it in quotes. The length is in microseconds: 60 s is 60000000.
        QCOMPARE(out, QStringLiteral("'/net/quillmark/orvelle/track/tlong'|60000000|%1|Title long|Album long|"
                                     "Artist long|Playing")
                          .arg(cover));
        QTRY_VERIFY_WITH_TIMEOUT(_rig.client->sawStatus(QStringLiteral("Playing")), waitMs);

        // The first song makes play, pause and seek possible, and says so.
        const auto props = _rig.client->properties(name());
        // Each property has to be true now and also to have been announced as true in some
        // recorded change, since a desktop that read false at the start learns of it only from the
        // signal. A change without the key reads as false and is passed over. The key doubles as
        // the failure message.
        for (const char *key : {"CanPlay", "CanPause", "CanSeek"}) {
            QVERIFY2(props.value(QLatin1String(key)).toBool(), key);
            QVERIFY2(
                std::any_of(_rig.client->changes.cbegin(), _rig.client->changes.cend(),
                            [key](const QVariantMap &m) { return m.value(QLatin1String(key)).toBool(); }),
                key);
        }
    }

    // The sound played to its end: the desktop sees the player stopped at the song's length, and
    // Play starts the song again.
    void theEndOfTheSongStops() {
        start(_other); // two seconds long
        // Cleared once the song is running, so that what was recorded before does not count as the
        // song's end.
        _rig.client->changes.clear();
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->processingState(),
                                  platform::ProcessingState::completed, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(_rig.client->sawStatus(QStringLiteral("Stopped")), waitMs);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        const milliseconds length = handler().mediaItem()->durationOrZero();
        QVERIFY(qAbs(length.count() - 2000) < 100);
        QCOMPARE(publishedPosition(), length);
        // Reads the position a second time after a pause: one still counted on by the clock would
        // have moved in the meantime, while a finished song has to stay at its length.
        QTest::qWait(300);
        QCOMPARE(publishedPosition(), length);

        QVERIFY(playerctl({QStringLiteral("play")}).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"),
                                  waitMs);
        // Exactly zero although the song is already running: the state keeps the position of its
        // last change, and currentPosition() is the one that moves.
        QCOMPARE(controller().state()->position(), milliseconds(0));
        QCOMPARE(controller().state()->mediaItem()->id, _other.id);
        // Tells a real restart from a position left at the end, which would read about 2000 ms.
        QVERIFY(publishedPosition() < 1500ms);
    }

    // Seek past the end with no next song ends the song; SetPosition past the end is ignored.
    void pastTheEnd() {
        start(_long);
        // Without a sign playerctl sends an absolute SetPosition, in seconds; with a trailing "+",
        // as further down, it sends a relative Seek. The two are expected to behave differently
        // past the end.
        QVERIFY(playerctl({QStringLiteral("position"), QStringLiteral("9999")}).exitCode == 0);
        // An ignored command gives no event to wait for, so a fixed time is left in which a wrong
        // seek would show.
        QTest::qWait(300);
        QVERIFY(controller().state()->isPlaying());
        QCOMPARE(controller().state()->processingState(), platform::ProcessingState::ready);
        QVERIFY(controller().currentPosition() < 5s);

        QVERIFY(playerctl({QStringLiteral("position"), QStringLiteral("9999+")}).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->processingState(),
                                  platform::ProcessingState::completed, waitMs);
        QVERIFY(!controller().state()->isPlaying());
        // The position is held to the song's length instead of taking the 9999 s asked for.
        QCOMPARE(controller().state()->position(), 60s);
        QCOMPARE(controller().state()->mediaItem()->id, _long.id);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"),
                                  waitMs);
        QCOMPARE(publishedPosition(), 60s);
    }

    void transportCommands() {
        start(_long);
        QVERIFY(playerctl({QStringLiteral("play-pause")}).exitCode == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!controller().state()->isPlaying(), waitMs);
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
        QVERIFY(playerctl({QStringLiteral("play-pause")}).exitCode == 0);
        QTRY_VERIFY_WITH_TIMEOUT(controller().state()->isPlaying(), waitMs);

        // Emptied so that last() below can only be the signal for this seek.
        _rig.client->seeks.clear();
        QVERIFY(playerctl({QStringLiteral("position"), QStringLiteral("5")}).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(5000), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!_rig.client->seeks.isEmpty(), waitMs);
        // The Seeked signal carries microseconds, so 5 s is 5000000. A larger value is accepted,
        // since the song is playing.
        QVERIFY(_rig.client->seeks.last() >= 5000000);

        // playerctl adds to the published position, which runs on from the last state by the
        // clock while the player's own is what has been heard: they may differ by the output's
        // latency, more on a loaded machine.
        const milliseconds before = controller().currentPosition();
        // With `before` at 5000 ms, the state has to reach at least 5000 + 10000 - 500 = 14500 ms.
        // A command taken as "go to 10 s" would leave it at 10000 and fail.
        QVERIFY(playerctl({QStringLiteral("position"), QStringLiteral("10+")}).exitCode == 0);
        QTRY_VERIFY2_WITH_TIMEOUT(controller().state()->position() >= before + 10s - 500ms,
                                  qPrintable(QStringLiteral("before %1 ms, now %2 ms")
                                                 .arg(before.count())
                                                 .arg(controller().state()->position().count())),
                                  waitMs);
        QVERIFY(controller().state()->position() < 60s);

        QVERIFY(playerctl({QStringLiteral("stop")}).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"),
                                  waitMs);
        // The stopped song stays on show.
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("title")}).out,
                 QStringLiteral("Title long"));
        // A stop from a client goes back to zero, unlike a song that ends by itself, which stays
        // at its length.
        QCOMPARE(publishedPosition(), milliseconds(0));
    }

    void nextAndPreviousWithOneEntryChangeNothing() {
        start(_long);
        // Records every state from here on, so that a brief move to another entry is caught even
        // if the final state looks right.
        QSignalSpy states(&controller(), &MusicPlayerController::stateChanged);
        const auto voice = controller().voiceHandle();
        // Without this, two empty handles would compare equal below and prove nothing.
        QVERIFY(voice);
        // The exit codes are left unchecked on purpose: playerctl may refuse a command the player
        // does not offer.
        playerctl({QStringLiteral("next")});
        playerctl({QStringLiteral("previous")});
        // The bus itself, whatever playerctl makes of CanGoNext being false.
        _rig.client->call(name(), QStringLiteral("Next"));
        _rig.client->call(name(), QStringLiteral("Previous"));
        // Delivers what is still queued, so that late effects of the commands are in before the
        // comparison.
        QCoreApplication::processEvents();
        // Nothing was started again: the same sound plays, and no state moved off the one entry.
        QCOMPARE(controller().voiceHandle(), voice);
        // No state change is required: with none recorded the loop has nothing to check, and the
        // comparisons after it still hold the current state to the one entry.
        for (const auto &args : states) {
            const auto state = args.first().value<ControllerStatePtr>();
            QCOMPARE(state->queueIndex(), 0);
            QCOMPARE(state->queue().size(), 1);
        }
        QCOMPARE(controller().state()->queueIndex(), 0);
        QVERIFY(controller().state()->isPlaying());
        QCOMPARE(controller().state()->mediaItem()->id, _long.id);
    }

    // Volume is the player's own: a client sets it, the player's changes (muting too) reach the
    // clients, and what is heard follows.
    void volumeBothWays() {
        start(_long);
        QVERIFY(playerctl({QStringLiteral("volume"), QStringLiteral("0.4")}).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->volume(), 0.4, waitMs);
        // Polled separately from the state, which can change before the engine does. The small
        // tolerance allows for rounding in floating point.
        QTRY_VERIFY(qAbs(_rig.engine->globalVolume() - 0.4) < 1e-9);
        QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.4);

        _rig.client->changes.clear();
        controller().setVolume(0.7);
        // The emptiness test has to come first, because last() must not be called on an empty
        // list. If the newest change carries no volume it reads as 0 and the polling goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!_rig.client->changes.isEmpty() &&
                                     _rig.client->changes.last().value(QStringLiteral("Volume")).toDouble() ==
                                         0.7,
                                 waitMs);
        QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.7);
        controller().setMuted(true);
        // Muting is published as volume 0; MPRIS has no property of its own for it.
        QTRY_COMPARE_WITH_TIMEOUT(_rig.client->properties(name()).value(QStringLiteral("Volume")).toDouble(),
                                  0.0, waitMs);
        // A client's volume unmutes; one out of range is brought into it.
        QVERIFY(playerctl({QStringLiteral("volume"), QStringLiteral("1.5")}).exitCode == 0);
        // 1.5 is brought down to 1.0, the top of the range.
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->volume(), 1.0, waitMs);
        QVERIFY(!controller().state()->muted());
        QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 1.0);
    }

    void positionAfterPauseAndResume() {
        start(_long);
        // Lets the song run well past its start, so that a pause publishing the starting position
        // could not pass as correct.
        QTRY_VERIFY_WITH_TIMEOUT(controller().currentPosition() >= 1500ms, waitMs);
        QVERIFY(playerctl({QStringLiteral("pause")}).exitCode == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!handler().playbackState().playing, waitMs);
        // While paused the system shows where the sound stopped, not where it began.
        const milliseconds paused = controller().currentPosition();
        QVERIFY(paused >= 1500ms);
        QCOMPARE(publishedPosition(), paused);
        // Read twice on purpose: a position still counted by the clock would differ between two
        // separate requests to the bus.
        QCOMPARE(publishedPosition(), paused);

        QVERIFY(playerctl({QStringLiteral("play")}).exitCode == 0);
        QTRY_VERIFY_WITH_TIMEOUT(handler().playbackState().playing, waitMs);
        // And counts on from there.
        QVERIFY(publishedPosition() >= paused);
        // Half a second beyond the pause shows that the published position is running again and
        // not just kept.
        QTRY_VERIFY_WITH_TIMEOUT(publishedPosition() >= paused + 500ms, waitMs);
    }

    void fastForwardWithoutDurationSeeksToTheStart() {
        start(_noDuration);
        QCOMPARE(handler().mediaItem()->durationOrZero(), milliseconds(0));
        // Moves off zero first, so that ending at the start can be told from not having moved at
        // all.
        QVERIFY(QCoro::waitFor(succeeds(controller().seek(700ms))));
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(700), waitMs);
        // A missing length counts as 0, and the step stays inside the song: 700 ms plus 10 s would
        // be 10700 ms, which is held to 0.
        QVERIFY(QCoro::waitFor(succeeds(handler().fastForward())));
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(0), waitMs);
    }

    void fastForwardAndRewindStayInsideTheSong_data() {
        // Names and types of the columns have to match the QFETCH calls in the test below, which
        // runs once for each row.
        QTest::addColumn<milliseconds>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<milliseconds>("expected");
        QTest::newRow("forward") << milliseconds(20000) << true << milliseconds(30000);
        // The step is 10 s, held to the song: 55000 + 10000 = 65000 becomes 60000 here, and 4000 -
        // 10000 becomes 0 in the last row.
        QTest::newRow("forward near the end") << milliseconds(55000) << true << milliseconds(60000);
        QTest::newRow("rewind") << milliseconds(30000) << false << milliseconds(20000);
        QTest::newRow("rewind near the start") << milliseconds(4000) << false << milliseconds(0);
    }

    void fastForwardAndRewindStayInsideTheSong() {
        QFETCH(milliseconds, from);
        QFETCH(bool, forward);
        QFETCH(milliseconds, expected);
        start(_long);
        // Paused so that the position moves by the step alone and can be compared exactly.
        QVERIFY(QCoro::waitFor(succeeds(controller().pause())));
        QVERIFY(QCoro::waitFor(succeeds(controller().seek(from))));
        // The step is taken only after the published state shows the seek, so that player and
        // handler agree on where it begins.
        QTRY_COMPARE_WITH_TIMEOUT(handler().playbackState().currentPosition(), from, waitMs);
        QVERIFY(QCoro::waitFor(succeeds(forward ? handler().fastForward() : handler().rewind())));
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), expected, waitMs);
    }

    void heldSeekRepeatsEverySecondUntilReleased() {
        start(_long);
        QVERIFY(QCoro::waitFor(succeeds(controller().pause())));
        QVERIFY(QCoro::waitFor(succeeds(controller().seek(1000ms))));
        QTRY_COMPARE_WITH_TIMEOUT(handler().playbackState().currentPosition(), milliseconds(1000), waitMs);

        // True stands for the key going down and false for its release; the repeating runs between
        // the two calls.
        QVERIFY(QCoro::waitFor(succeeds(handler().seekForward(true))));
        QVERIFY(handler().isSeekingContinuously());
        // Each step adds 10 s to the 1000 ms set above. A value stands for about a second, which
        // is long enough for the polling to meet it exactly.
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(11000), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(21000), waitMs);
        QVERIFY(QCoro::waitFor(succeeds(handler().seekForward(false))));
        QVERIFY(!handler().isSeekingContinuously());

        QVERIFY(QCoro::waitFor(succeeds(handler().seekBackward(true))));
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(11000), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(1000), waitMs);
        // The last step back would reach 1000 - 10000 = -9000 ms and is held at the start.
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->position(), milliseconds(0), waitMs);
        QVERIFY(QCoro::waitFor(succeeds(handler().seekBackward(false))));
        QVERIFY(!handler().isSeekingContinuously());
    }

    void dismissingTheSessionStops() {
        start(_other);
        QVERIFY(QCoro::waitFor(succeeds(handler().onSessionDismissed())));
        // Dismissal leaves the player idle, not completed as when a song plays to its end.
        QTRY_COMPARE_WITH_TIMEOUT(handler().playbackState().processingState, platform::ProcessingState::idle,
                                  waitMs);
        QVERIFY(!controller().state()->isPlaying());
    }

    // With no sound nothing ends the song, so the count the desktop derives stops at its length.
    void silentPositionStaysWithinTheSong() {
        // The player is shared, so this setting has to be turned back before the test ends.
        QCoro::waitFor(_rig.settings->setDummySoundEnabled(true));
        start(_other); // two seconds long
        const milliseconds length = handler().mediaItem()->durationOrZero();
        // With a length of zero, the wait below would be met at once by a position that never
        // moved.
        QVERIFY(length > 0ms);
        QTRY_COMPARE_WITH_TIMEOUT(publishedPosition(), length, waitMs);
        // Unbounded, the count would be at about 3500 ms by now, well past the two seconds.
        QTest::qWait(1500);
        QCOMPARE(publishedPosition(), length);
        QVERIFY(handler().playbackState().currentPosition() >= 0ms);
        // Nothing ends the song here, so it is stopped by hand before sound is turned back on.
        QVERIFY(QCoro::waitFor(succeeds(controller().stop())));
        QCoro::waitFor(_rig.settings->setDummySoundEnabled(false));
    }
};

// Supplies main() with an application object, which the event loop and D-Bus need. The moc output
// is included after it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMprisBridge)
#include "test_mpris_bridge.moc"
