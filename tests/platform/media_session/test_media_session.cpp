// The media session on a real session bus, observed and driven the way desktop clients do it:
// through playerctl and through plain D-Bus calls and signals.

#include "platform/database/database_service.h"
#include "platform/media_session/media_session_service.h"
#include "platform/media_session/mpris_player.h"
#include "support/mpris_client.h"
#include "support/test_http_server.h"

#include <QBuffer>
#include <QCoroProcess>
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle;
using namespace orvelle::platform;
using orvelle::test::playerctl;
using orvelle::test::runProcess;
using namespace std::chrono_literals;

namespace {

// Stands in for the program: records every command and publishes whatever the test asks.
class SubstituteHandler : public MediaSessionHandler {
public:
    // Each override below appends here, and the tests compare the whole list, so a surplus command
    // fails a test just as a missing one does. The list is never cleared; init() builds a new
    // handler for each test function and data row.
    QStringList commands;

    using MediaSessionHandler::publishMediaItem;
    using MediaSessionHandler::publishPlaybackState;
    using MediaSessionHandler::publishQueue;

    // The simple commands hand back the task of record() instead of being coroutines themselves.
    // QCoro tasks start running when called, so the command is in the list even before the caller
    // awaits the result.
    QCoro::Task<void> play() override { return record(QStringLiteral("play")); }
    QCoro::Task<void> pause() override { return record(QStringLiteral("pause")); }
    QCoro::Task<void> stop() override { return record(QStringLiteral("stop")); }
    QCoro::Task<void> skipToNext() override { return record(QStringLiteral("next")); }
    QCoro::Task<void> skipToPrevious() override { return record(QStringLiteral("previous")); }
    // Logged in milliseconds, while the bus speaks microseconds: a client's 20200000 appears as
    // "seek 20200".
    QCoro::Task<void> seek(std::chrono::milliseconds position) override {
        return record(QStringLiteral("seek %1").arg(position.count()));
    }
    // Modes are logged as their enum numbers, so the expected strings in deliversCommands_data()
    // depend on the order of the enumerators.
    QCoro::Task<void> setShuffleMode(orvelle::platform::ShuffleMode mode) override {
        return record(QStringLiteral("shuffle %1").arg(static_cast<int>(mode)));
    }
    QCoro::Task<void> setRepeatMode(orvelle::platform::RepeatMode mode) override {
        return record(QStringLiteral("repeat %1").arg(static_cast<int>(mode)));
    }
    // Logs the button first and then lets the base class turn it into a command, which comes back
    // through play() or the other overrides. A click while paused therefore leaves two entries,
    // "click 0" and "play", in that order.
    QCoro::Task<void> click(MediaButton button) override {
        commands << QStringLiteral("click %1").arg(static_cast<int>(button));
        return MediaSessionHandler::click(button);
    }

private:
    // Takes the string by value so that the coroutine frame owns it and no reference to a caller's
    // temporary is kept.
    QCoro::Task<void> record(QString command) {
        commands << command;
        co_return;
    }
};

// Builds the state a player would publish. Only the second button depends on playing: pause while
// it plays, play while it does not. An index of nullopt means that there is no current queue
// entry.
PlaybackState stateWith(bool playing, ProcessingState processing, std::optional<int> index,
                        std::chrono::milliseconds position) {
    PlaybackState s;
    s.controls = {MediaControl::skipToPrevious(), playing ? MediaControl::pause() : MediaControl::play(),
                  MediaControl::stop(), MediaControl::skipToNext()};
    s.systemActions = {MediaAction::seek, MediaAction::seekForward, MediaAction::seekBackward};
    // These are positions in the controls list above: 0 is previous, 1 is play or pause, 3 is
    // next, and stop at 2 is left out. Reordering the controls means changing these numbers too.
    s.androidCompactActionIndices = {0, 1, 3};
    s.processingState = processing;
    s.playing = playing;
    s.queueIndex = index;
    s.updatePosition = position;
    return s;
}

// Everything that has to be told apart is derived from the id, so "b" becomes "Title of b". The
// cover is a local file address, which keeps tests that do not care about artwork away from the
// network; the file itself is not created.
MediaItem song(const QString &id, std::chrono::milliseconds duration) {
    MediaItem item;
    item.id = id;
    item.title = QStringLiteral("Title of ") + id;
    item.album = QStringLiteral("Album");
    item.artist = QStringLiteral("Artist");
    item.duration = duration;
    item.artUri = QUrl::fromLocalFile(QStringLiteral("/tmp/cover-%1.png").arg(id));
    return item;
}

} // namespace

// Each test function and each data row runs against its own service, handler and observer, made in
// init() and removed in cleanup(). Only the temporary folder and the two counters live as long as
// the test object.
class TestMediaSession : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MediaSessionService> _service;
    // Borrowed: the builder gives the handler away to the service. The pointer is valid only as
    // long as the current _service and is set again by each startService().
    SubstituteHandler *_handler = nullptr;
    std::unique_ptr<test::MprisClient> _observer;
    // Shared by all tests and not tied to a service, which lets a cover stored by one session be
    // found by the next.
    QTemporaryDir _dir;
    // Neither counter is reset between tests, and startsStoppedWithoutMetadata() expects exact
    // values. Another test that raises or quits has to take that into account.
    int _raised = 0;
    int _quitRequests = 0;

    // Replaces the current service and waits until the new one is initialised. Handlers, database
    // and artwork folder are set before init(), so they are in place when the session starts.
    // Without a database argument the service gets a null pointer.
    void startService(std::shared_ptr<DatabaseService> databases = nullptr) {
        _service = std::make_unique<MediaSessionService>();
        // Capturing this is fine because the service is a member and so cannot outlive the test
        // object.
        _service->setRaiseHandler([this] { ++_raised; });
        _service->setQuitHandler([this] { ++_quitRequests; });
        _service->setDatabaseService(std::move(databases));
        _service->setArtworkFolder(_dir.filePath(QStringLiteral("art")));
        MediaSessionConfig config;
        config.androidNotificationChannelId = QStringLiteral("net.quillmark.orvelle.channel.audio");
        config.androidNotificationChannelName = QStringLiteral("Music playback");
        QCoro::waitFor(_service->init(
            [] {
                // The idle state is published before the handler is handed over, so the session
                // begins with a known state: not playing, no queue entry, position 0.
                // startsStoppedWithoutMetadata() relies on it.
                auto handler = std::make_unique<SubstituteHandler>();
                handler->publishPlaybackState(stateWith(false, ProcessingState::idle, std::nullopt, 0ms));
                return handler;
            },
            config));
        // The cast holds only because the builder above creates exactly this type; a different
        // builder needs a different cast.
        _handler = static_cast<SubstituteHandler *>(_service->handler());
    }

    // Asked anew each time, since the service is replaced between tests and the name it gets
    // depends on what is free on the bus.
    QString name() const { return _service->busName(); }

    // Lets published changes go out, then makes a round trip over the bus: whatever the player sent
    // before the answer has reached the observer afterwards.
    void settle() {
        QCoreApplication::processEvents();
        (void)_observer->properties(name());
        // Signals that arrived ahead of the answer may still be queued for this thread. This pass
        // delivers them, so that a check for an empty list afterwards means that nothing was sent.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The observer has a named
    // connection of its own, so what it sees has really crossed the bus, and it exists before the
    // service starts.
    void init() {
        QVERIFY(_dir.isValid());
        _observer = std::make_unique<test::MprisClient>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("observer")));
        startService();
        QVERIFY(_service->isReady());
    }

    // The service goes first and gives up its bus name, which the next test expects to get without
    // an instance suffix. The connection is closed last because the observer uses it, and it must
    // be closed so that the next init() opens a new one under the same name.
    void cleanup() {
        _service.reset();
        _observer.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    }

    void startsStoppedWithoutMetadata() {
        QCOMPARE(name(), QStringLiteral("org.mpris.MediaPlayer2.orvelle"));
        QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
        QCOMPARE(
            playerctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("{{title}}")})
                .out,
            QString());

        const auto root = _observer->properties(name(), test::mprisRootInterface);
        QCOMPARE(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Orvelle"));
        QCOMPARE(root.value(QStringLiteral("DesktopEntry")).toString(),
                 QStringLiteral("net.quillmark.orvelle"));
        QCOMPARE(root.value(QStringLiteral("CanRaise")).toBool(), true);
        QCOMPARE(root.value(QStringLiteral("CanQuit")).toBool(), true);
        QCOMPARE(root.value(QStringLiteral("HasTrackList")).toBool(), false);

        const auto player = _observer->properties(name());
        QCOMPARE(player.value(QStringLiteral("Metadata")).toMap(), QVariantMap());
        QCOMPARE(player.value(QStringLiteral("Position")).toLongLong(), 0);
        QCOMPARE(player.value(QStringLiteral("CanControl")).toBool(), true);
        // Nothing to play, pause or seek in before the first item.
        QCOMPARE(player.value(QStringLiteral("CanPlay")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanPause")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanGoPrevious")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanSeek")).toBool(), false);

        // Both counters are checked after each call, so handlers that were swapped or both invoked
        // would be noticed.
        _observer->callRoot(name(), QStringLiteral("Raise"));
        QCOMPARE(_raised, 1);
        QCOMPARE(_quitRequests, 0);
        _observer->callRoot(name(), QStringLiteral("Quit"));
        QCOMPARE(_quitRequests, 1);
        QCOMPARE(_raised, 1);
    }

    // A client's seek is announced once the program has gone there, however short the jump; the
    // same short jump without a client asking is the clock's ordinary lag and is not.
    void clientSeeksAreAnnouncedHoweverShort_data() {
        // An empty method marks the row without a client request. argumentUs is what the client
        // sends and landsUs the absolute place reached. For SetPosition they are equal; for Seek
        // the argument is an offset from 20 s, so 100000 lands at 20000000 + 100000 = 20100000.
        QTest::addColumn<QString>("method");
        QTest::addColumn<qlonglong>("argumentUs");
        QTest::addColumn<qlonglong>("landsUs");
        QTest::newRow("SetPosition 200 ms ahead")
            << QStringLiteral("SetPosition") << qlonglong(20200000) << qlonglong(20200000);
        QTest::newRow("SetPosition 300 ms back")
            << QStringLiteral("SetPosition") << qlonglong(19700000) << qlonglong(19700000);
        QTest::newRow("SetPosition where it is")
            << QStringLiteral("SetPosition") << qlonglong(20000000) << qlonglong(20000000);
        QTest::newRow("Seek 100 ms") << QStringLiteral("Seek") << qlonglong(100000) << qlonglong(20100000);
        // Lands at the same place as the first row, 200 ms ahead, so the missing request is the
        // only difference between a signal and none.
        QTest::newRow("no request") << QString() << qlonglong(0) << qlonglong(20200000);
    }

    void clientSeeksAreAnnouncedHoweverShort() {
        QFETCH(QString, method);
        QFETCH(qlonglong, argumentUs);
        QFETCH(qlonglong, landsUs);
        // The state below is paused, so the position stays at exactly 20 s and the arithmetic of
        // the rows holds however long the test takes.
        const auto item = song(QStringLiteral("b"), 60s);
        _handler->publishQueue({item});
        _handler->publishMediaItem(item);
        _handler->publishPlaybackState(stateWith(false, ProcessingState::ready, 0, 20s));
        settle();
        // Drops whatever the jump to 20 s may have announced, so that only signals from here on
        // count.
        _observer->seeks.clear();

        // SetPosition takes the track as well as the position, and the track has to be the current
        // one or the request is ignored. Seek takes just the offset.
        if (method == QLatin1String("SetPosition"))
            _observer->call(name(), method,
                            {QVariant::fromValue(mprisTrackId(QStringLiteral("b"))), argumentUs});
        else if (!method.isEmpty())
            _observer->call(name(), method, {argumentUs});
        // The substitute only logs the seek and does not move, so the test has to publish the
        // resulting state itself. The division turns microseconds into milliseconds: 19700000
        // becomes "seek 19700".
        if (!method.isEmpty())
            QCOMPARE(_handler->commands, QStringList{QStringLiteral("seek %1").arg(landsUs / 1000)});
        // What the program publishes once the seek is done.
        _handler->publishPlaybackState(
            stateWith(false, ProcessingState::ready, 0, std::chrono::milliseconds(landsUs / 1000)));
        settle();
        if (method.isEmpty()) {
            QCOMPARE(_observer->seeks, QList<qlonglong>());
        } else {
            QCOMPARE(_observer->seeks, QList<qlonglong>{landsUs});
            // Announced once: a later republication of the same place is no seek.
            _handler->publishPlaybackState(
                stateWith(false, ProcessingState::ready, 0, std::chrono::milliseconds(landsUs / 1000)));
            settle();
            QCOMPARE(_observer->seeks, QList<qlonglong>{landsUs});
        }
    }

    void showsThePublishedItem() {
        // The id holds a slash, a non-ASCII letter and a space, none of which may appear as such
        // in an element of a D-Bus object path.
        auto item = song(QStringLiteral("a/ä 1"), 185250ms);
        _handler->publishQueue({item, song(QStringLiteral("b"), 60s)});
        _handler->publishMediaItem(item);
        _handler->publishPlaybackState(stateWith(true, ProcessingState::ready, 0, 0ms));

        const auto out =
            playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                       QStringLiteral("{{mpris:trackid}}|{{mpris:length}}|{{mpris:artUrl}}|"
                                      "{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}|{{status}}")})
                .out;
        // In the track path each byte that is not allowed becomes an underscore and two hex
        // digits: "/" is _2F, "ä" is _C3_A4 in UTF-8 and the space is _20, so "a/ä 1" ends as
        // "a_2F_C3_A4_201" after a leading "t". The length is 185250 ms times 1000. In the file
        // address the slash stays and the rest is percent-encoded.
        QCOMPARE(out,
                 QStringLiteral("'/net/quillmark/orvelle/track/ta_2F_C3_A4_201'|185250000|"
                                "file:///tmp/cover-a/%C3%A4%201.png|Title of a/ä 1|Album|Artist|Playing"));

        const auto player = _observer->properties(name());
        const auto metadata = player.value(QStringLiteral("Metadata")).toMap();
        // The type is checked, not just the value, because clients expect a signed 64-bit length
        // and a conversion would hide a narrower one. The artist is a list even when there is one
        // name.
        QCOMPARE(metadata.value(QStringLiteral("mpris:length")).userType(), QMetaType::LongLong);
        QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
                 QStringList{QStringLiteral("Artist")});
        // The item is the first of two, so there is a next entry but no previous one.
        QCOMPARE(player.value(QStringLiteral("CanGoNext")).toBool(), true);
        QCOMPARE(player.value(QStringLiteral("CanGoPrevious")).toBool(), false);
        QCOMPARE(player.value(QStringLiteral("CanSeek")).toBool(), true);
        // The item is playing and the clock may have moved since the state was published, so no
        // exact value can be expected.
        QVERIFY(player.value(QStringLiteral("Position")).toLongLong() >= 0);
    }

    void deliversCommands_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        // Paused at 20 s in a 60 s item, the second of three in the queue.
        QTest::newRow("play") << QStringList{"play"} << QStringList{"play"};
        QTest::newRow("pause") << QStringList{"pause"} << QStringList{"pause"};
        // Two entries: the click arrives first, and since the state is paused it leads to play.
        QTest::newRow("play-pause is the media button")
            << QStringList{"play-pause"} << QStringList{"click 0", "play"};
        QTest::newRow("stop") << QStringList{"stop"} << QStringList{"stop"};
        QTest::newRow("next") << QStringList{"next"} << QStringList{"next"};
        QTest::newRow("previous") << QStringList{"previous"} << QStringList{"previous"};
        // From 20 s, ten more give 30 s, which is 30000 ms.
        QTest::newRow("relative seek") << QStringList{"position", "10+"} << QStringList{"seek 30000"};
        // 20 + 70 = 90 s lies beyond the 60 s item, so the request becomes a skip instead of a
        // seek.
        QTest::newRow("relative seek past the end goes to the next item")
            << QStringList{"position", "70+"} << QStringList{"next"};
        // 20 - 30 is negative and is held at 0.
        QTest::newRow("relative seek before the start")
            << QStringList{"position", "30-"} << QStringList{"seek 0"};
        QTest::newRow("absolute seek") << QStringList{"position", "5"} << QStringList{"seek 5000"};
        // 61 s is outside the 60 s item. Unlike the relative seek, this does nothing at all, and
        // playerctl still exits with 0.
        QTest::newRow("absolute seek outside the item") << QStringList{"position", "61"} << QStringList{};
        QTest::newRow("shuffle on") << QStringList{"shuffle", "On"} << QStringList{"shuffle 1"};
        QTest::newRow("shuffle off") << QStringList{"shuffle", "Off"} << QStringList{"shuffle 0"};
        QTest::newRow("loop track") << QStringList{"loop", "Track"} << QStringList{"repeat 1"};
        QTest::newRow("loop playlist") << QStringList{"loop", "Playlist"} << QStringList{"repeat 2"};
        QTest::newRow("loop none") << QStringList{"loop", "None"} << QStringList{"repeat 0"};
    }

    void deliversCommands() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        const auto item = song(QStringLiteral("b"), 60s);
        // The entries before and after the current one, at index 1, make both previous and next
        // possible.
        _handler->publishQueue({song(QStringLiteral("a"), 1s), item, song(QStringLiteral("c"), 1s)});
        _handler->publishMediaItem(item);
        _handler->publishPlaybackState(stateWith(false, ProcessingState::ready, 1, 20s));
        settle();

        const auto result = playerctl(arguments);
        QCOMPARE(result.exitCode, 0);
        // The whole list is compared, so a row also fails when an additional command reaches the
        // handler.
        QCOMPARE(_handler->commands, expected);
    }

    // Shuffle and LoopStatus as published; with repeat-all the last item has a next one.
    void showsShuffleAndLoop() {
        const auto item = song(QStringLiteral("c"), 60s);
        _handler->publishQueue({song(QStringLiteral("a"), 1s), song(QStringLiteral("b"), 1s), item});
        _handler->publishMediaItem(item);
        PlaybackState state = stateWith(true, ProcessingState::ready, 2, 0ms);
        settle();
        _handler->publishPlaybackState(state);
        settle();
        QCOMPARE(playerctl({QStringLiteral("shuffle")}).out, QStringLiteral("Off"));
        QCOMPARE(playerctl({QStringLiteral("loop")}).out, QStringLiteral("None"));
        // Index 2 is the last of three and nothing repeats, so there is no next entry, while a
        // previous one exists.
        QCOMPARE(_observer->properties(name()).value(QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(_observer->properties(name()).value(QStringLiteral("CanGoPrevious")).toBool(), true);
        state.shuffleMode = orvelle::platform::ShuffleMode::all;
        state.repeatMode = orvelle::platform::RepeatMode::all;
        _handler->publishPlaybackState(state);
        settle();
        QCOMPARE(playerctl({QStringLiteral("shuffle")}).out, QStringLiteral("On"));
        QCOMPARE(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Playlist"));
        // The index is still 2; repeating the whole queue is what makes a next entry available.
        QCOMPARE(_observer->properties(name()).value(QStringLiteral("CanGoNext")).toBool(), true);
        state.repeatMode = orvelle::platform::RepeatMode::one;
        _handler->publishPlaybackState(state);
        settle();
        QCOMPARE(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Track"));
    }

    void ignoresStaleTrackAndRefusesAddresses() {
        const auto item = song(QStringLiteral("b"), 60s);
        _handler->publishQueue({item});
        _handler->publishMediaItem(item);
        _handler->publishPlaybackState(stateWith(true, ProcessingState::ready, 0, 0ms));
        settle();

        // 5 s is well within the 60 s item, so the foreign track id is the only reason for this
        // request to be dropped. The same position with the right id goes through below.
        _observer->call(name(), QStringLiteral("SetPosition"),
                        {QVariant::fromValue(mprisTrackId(QStringLiteral("a"))), qlonglong(5000000)});
        QCOMPARE(_handler->commands, QStringList());
        _observer->call(name(), QStringLiteral("SetPosition"),
                        {QVariant::fromValue(mprisTrackId(QStringLiteral("b"))), qlonglong(5000000)});
        QCOMPARE(_handler->commands, QStringList{QStringLiteral("seek 5000")});

        // The refusal has to come back as an error reply, so that the client learns of it.
        const auto answer =
            _observer->call(name(), QStringLiteral("OpenUri"), {QStringLiteral("file:///etc/passwd")});
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    }

    void announcesChangesButNotPosition() {
        const auto item = song(QStringLiteral("a"), 60s);
        _handler->publishQueue({item});
        _handler->publishMediaItem(item);
        _handler->publishPlaybackState(stateWith(true, ProcessingState::ready, 0, 0ms));
        QTRY_VERIFY_WITH_TIMEOUT(!_observer->changes.isEmpty(), 10000);
        // The three publications above were made without returning to the event loop and arrive as
        // one signal. If each sent its own, the first would lack some of the values checked here.
        // Taking it out leaves the list ready for the next step.
        auto first = _observer->changes.takeFirst();
        QCOMPARE(first.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        QCOMPARE(first.value(QStringLiteral("CanPlay")).toBool(), true);
        QCOMPARE(first.value(QStringLiteral("CanPause")).toBool(), true);
        QCOMPARE(first.value(QStringLiteral("CanSeek")).toBool(), true);
        QCOMPARE(
            first.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")).toString(),
            QStringLiteral("Title of a"));
        // A playing position changes all the time, so it is left out of the change signal; clients
        // read it when they need it and hear of jumps through the seek signal.
        QVERIFY(!first.contains(QStringLiteral("Position")));

        // A second entry makes "next" possible: that is a change too.
        _handler->publishQueue({item, song(QStringLiteral("b"), 1s)});
        QTRY_VERIFY_WITH_TIMEOUT(!_observer->changes.isEmpty(), 10000);
        // Compared as a whole map: only the property that changed may be in the signal.
        QCOMPARE(_observer->changes.takeFirst(), (QVariantMap{{QStringLiteral("CanGoNext"), true}}));

        // Republishing the same situation with a fresh time is no change and no seek.
        auto same = stateWith(true, ProcessingState::ready, 0, _handler->playbackState().currentPosition());
        // The position is the one the running clock has reached. Publishing 0 ms again could look
        // like a jump back.
        _handler->publishPlaybackState(same);
        // There is no signal to wait for here, so the round trip is what gives the two empty lists
        // their meaning.
        settle();
        QVERIFY(_observer->changes.isEmpty());
        QVERIFY(_observer->seeks.isEmpty());
        // A jump is a seek.
        _handler->publishPlaybackState(stateWith(true, ProcessingState::ready, 0, 42s));
        QTRY_VERIFY_WITH_TIMEOUT(!_observer->seeks.isEmpty(), 10000);
        // 42 s in microseconds, as published, with no elapsed time added.
        QCOMPARE(_observer->seeks, QList<qlonglong>{42000000});
        settle();
        // The jump is reported by the seek signal alone; no property counts as changed.
        QVERIFY(_observer->changes.isEmpty());

        // Pausing changes the status and nothing announces a position.
        _handler->publishPlaybackState(stateWith(false, ProcessingState::ready, 0, 43s));
        QTRY_VERIFY_WITH_TIMEOUT(!_observer->changes.isEmpty(), 10000);
        QCOMPARE(_observer->changes.takeFirst().value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Paused"));
        // Paused, so the position stands still and can be compared exactly: 43 s is 43000000.
        QCOMPARE(_observer->properties(name()).value(QStringLiteral("Position")).toLongLong(), 43000000);
    }

    void secondInstanceTakesItsOwnName() {
        // Another session in the same process, as a second program would be: the well-known name
        // is taken, so it falls back to the instance name.
        MediaSessionService second;
        QCoro::waitFor(second.init([] { return std::make_unique<SubstituteHandler>(); }, {}));
        QVERIFY(second.isReady());
        // The process id makes the fallback name predictable for the test.
        QCOMPARE(second.busName(), QStringLiteral("org.mpris.MediaPlayer2.orvelle.instance%1")
                                       .arg(QCoreApplication::applicationPid()));
        const auto listed =
            QCoro::waitFor(runProcess(QStringLiteral("playerctl"), {QStringLiteral("-l")})).out;
        // playerctl leaves out the common "org.mpris.MediaPlayer2." prefix. Splitting into lines
        // demands a complete entry and not just a matching piece of text.
        QVERIFY2(listed.split(QLatin1Char('\n'))
                     .contains(QStringLiteral("orvelle.instance%1").arg(QCoreApplication::applicationPid())),
                 qPrintable(listed));
        QCOMPARE(name(), QStringLiteral("org.mpris.MediaPlayer2.orvelle"));
    }

    void remoteCoverIsFetchedOnceIntoTheCache() {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        test::TestHttpServer server;
        QVERIFY(server.listen());
        test::CannedAnswer cover;
        cover.headers = {{"Content-Type", "image/png"}};
        cover.body = png;
        server.setRoute("/cover.png", cover);
        // The address ends in .png but the body is HTML, so neither the name nor a successful
        // answer is enough to make it a cover.
        test::CannedAnswer notImage;
        notImage.body = "<html>nope</html>";
        server.setRoute("/broken.png", notImage);

        // Held by the test as well as by the service, so the same database service carries over
        // from the first session to the second, as the artwork folder does.
        auto databases = std::make_shared<DatabaseService>();
        for (int round = 0; round < 2; ++round) {
            // The second round is a new session over the same cache: nothing is fetched again.
            _service.reset();
            startService(databases);
            auto item = song(QStringLiteral("remote"), 60s);
            item.artUri = QUrl(server.baseUrl() + QStringLiteral("/cover.png"));
            _handler->publishMediaItem(item);
            QString art;
            // The cover address is missing until the picture has been obtained, so the metadata is
            // read again and again until it appears or ten seconds have passed.
            QTRY_VERIFY_WITH_TIMEOUT(!(art = _observer->properties(name())
                                                 .value(QStringLiteral("Metadata"))
                                                 .toMap()
                                                 .value(QStringLiteral("mpris:artUrl"))
                                                 .toString())
                                          .isEmpty(),
                                     10000);
            const QUrl file(art);
            // Clients get the address of the stored copy, not the remote one.
            QVERIFY(file.isLocalFile());
            QVERIFY(file.toLocalFile().startsWith(_dir.filePath(QStringLiteral("art"))));
            QFile stored(file.toLocalFile());
            QVERIFY(stored.open(QIODevice::ReadOnly));
            // The stored file has to match the served bytes exactly; a picture encoded anew could
            // differ.
            QCOMPARE(stored.readAll(), png);
            // The server counts over both rounds: the first fetch makes it 1, and it has to be 1
            // still after the second session.
            QCOMPARE(server.requests().size(), 1);
        }

        // An answer that is no image gives no cover at all, and the item is still shown.
        auto broken = song(QStringLiteral("broken"), 60s);
        broken.artUri = QUrl(server.baseUrl() + QStringLiteral("/broken.png"));
        _handler->publishMediaItem(broken);
        // One request for the good cover and one for this address make 2.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 10000);
        settle();
        const auto metadata = _observer->properties(name()).value(QStringLiteral("Metadata")).toMap();
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Title of broken"));
        QVERIFY(!metadata.contains(QStringLiteral("mpris:artUrl")));
    }
};

// The guiless main creates a QCoreApplication, so the tests need a session bus but no display.
QTEST_GUILESS_MAIN(TestMediaSession)
#include "test_media_session.moc"
