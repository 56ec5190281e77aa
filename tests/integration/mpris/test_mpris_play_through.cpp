// The desktop's media controls over a play-through queue, end to end: a playlist fetched from the
// reference server and its songs downloaded, played by the real player controller with "Continue
// with the next song" on, published on the real session bus, and driven by playerctl. Each command
// is also given the way the full player's buttons give it, and both must leave the same player and
// the same published properties.

#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/api/playlist/playlist_api.h"
#include "app/service/music/app_audio_handler.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/http/http_client.h"
#include "platform/media_session/media_session_service.h"
#include "platform/preferences/preferences_store.h"
#include "player_on_the_bus.h"
#include "reference_server_process.h"
#include "support/mpris_client.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace orvelle;
using namespace std::chrono_literals;
using orvelle::test::ReferenceServer;
using orvelle::test::runProcess;
using orvelle::test::succeeds;
using std::chrono::milliseconds;

namespace {

constexpr int waitMs = 15000;
const QString playlistId = QStringLiteral("pl-all-formats");

// A minute-long tone in the format of `relative`'s extension, so that no song of the queue ends
// while a case runs.
bool writeLongTone(const QString &mediaDir, const QString &relative, int frequency) {
    const QString path = QDir(mediaDir).filePath(relative);
    QFile::remove(path);
    QStringList args{QStringLiteral("-v"),  QStringLiteral("error"),
                     QStringLiteral("-f"),  QStringLiteral("lavfi"),
                     QStringLiteral("-i"),  QStringLiteral("sine=frequency=%1:duration=60").arg(frequency),
                     QStringLiteral("-ac"), QStringLiteral("2")};
    if (relative.endsWith(QLatin1String(".ogg")))
        args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
    else if (relative.endsWith(QLatin1String(".m4a")))
        args << QStringLiteral("-c:a") << QStringLiteral("aac");
    args << QStringLiteral("-y") << path;
    return QCoro::waitFor(runProcess(QStringLiteral("ffmpeg"), args)).exitCode == 0;
}

// The playlist's songs as its page gets them; empty when the fetch failed (QCoro::waitFor needs a
// value it can make empty).
QCoro::Task<QList<Song>> playlistSongs(PlaylistApi &api, QString playlist) {
    const Result<Playlist> result = co_await api.getPlaylistContents(ReferenceServer::testUserId(), playlist);
    co_return result.isOk() ? result.value().songs : QList<Song>();
}

bool copyTree(const QString &from, const QString &to) {
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// The state a command is checked by: where the queue stands and its modes, as the player holds them.
struct Expected {
    int index = 0;
    bool restarted = false; // the same song, from its beginning
    bool shuffle = false;
    QString loop = QStringLiteral("None");
    double volume = 1.0;
};

} // namespace

Q_DECLARE_METATYPE(Expected)

class TestMprisPlayThrough : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    std::unique_ptr<ReferenceServer> _server;
    test::PlayerOnTheBus _rig;
    std::unique_ptr<MusicPlayerCubit> _buttons;
    QList<Song> _songs;

    MusicPlayerController &controller() { return *_rig.controller; }
    QString name() const { return _rig.busName(); }

    // playerctl aimed at this program's own name on the bus, whatever else plays there.
    test::ProcessResult playerctl(const QStringList &arguments) const {
        const QString player = name().mid(QStringLiteral("org.mpris.MediaPlayer2.").size());
        return QCoro::waitFor(
            runProcess(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), player} + arguments));
    }

    // The value a property was last announced with in PropertiesChanged.
    QVariant announced(const QString &key) const {
        for (auto it = _rig.client->changes.crbegin(); it != _rig.client->changes.crend(); ++it) {
            if (it->contains(key))
                return it->value(key);
        }
        return {};
    }

    // The button's way of giving a command: what the full player's controls call.
    void press(const QString &command, const QString &argument) {
        if (command == QLatin1String("next"))
            _buttons->requestNext();
        else if (command == QLatin1String("previous"))
            _buttons->requestPrevious();
        else if (command == QLatin1String("shuffle"))
            _buttons->setShuffle(argument == QLatin1String("On"));
        else if (command == QLatin1String("loop"))
            _buttons->setRepeatMode(argument == QLatin1String("Track")      ? QStringLiteral("one")
                                    : argument == QLatin1String("Playlist") ? QStringLiteral("all")
                                                                            : QStringLiteral("off"));
        else if (command == QLatin1String("volume"))
            _buttons->setVolume(argument.toDouble());
        else
            QFAIL(qPrintable(QStringLiteral("no button for ") + command));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        // The test library with every song of the playlist a minute long.
        const QString media = _dir.filePath(QStringLiteral("media"));
        QVERIFY(copyTree(ReferenceServer::fixturesDir(), media));
        int frequency = 300;
        for (const char *file :
             {"audio/melody.wav", "audio/melody.flac", "audio/melody_cbr.mp3", "audio/melody_vbr.mp3",
              "audio/melody.m4a", "audio/melody.ogg", "audio/no_duration.flac"})
            QVERIFY2(writeLongTone(media, QString::fromLatin1(file), frequency += 40), file);
        ReferenceServer::Options options;
        options.mediaDir = media;
        _server = std::make_unique<ReferenceServer>(options);
        QVERIFY2(_server->start(), qPrintable(_server->errorString()));
        const QString token =
            _server->login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());

        setAppSupportDirectory(_dir.path() + QStringLiteral("/support/"));
        QVERIFY(QDir().mkpath(appSupportDirectory()));
        _rig.http->setBaseUrl(_server->baseUrl());
        const QByteArray header = "Bearer " + token.toUtf8();
        _rig.http->addInterceptor(
            [header](platform::HttpRequest &r) { r.setHeader("Authorization", header); });

        // The playlist as its page gets it, and each of its songs downloaded as a tap would.
        PlaylistApi playlists(*_rig.http);
        _songs = QCoro::waitFor(playlistSongs(playlists, playlistId));
        QCOMPARE(_songs.size(), 8);
        DownloadApi downloadApi(*_rig.http);
        DownloadRepository downloads(downloadApi);
        DownloadCubit download(downloads);
        for (const Song &song : std::as_const(_songs)) {
            QVERIFY(!song.songFiles.isEmpty());
            QCoro::waitFor(download.downloadAndPrepareFile(song.songFiles.first()));
            QVERIFY2(song.songFiles.first().isDownloaded(), qPrintable(song.id));
        }

        QVERIFY(_rig.start(
            _dir.filePath(QStringLiteral("settings.json")), platform::MediaSessionConfig(),
            [](SettingsRepository &settings) { QCoro::waitFor(settings.setContinuousPlayEnabled(true)); }));
        _buttons = std::make_unique<MusicPlayerCubit>(controller());
    }

    void cleanupTestCase() {
        _buttons.reset();
        _rig.stop();
    }

    void commandsDoWhatTheButtonsDo_data() {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("playedMs"); // where the song is when the command comes
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<Expected>("expected");
        struct Case {
            const char *name;
            int start;
            int playedMs;
            QStringList before; // playerctl commands first, "loop Playlist"
            const char *command;
            const char *argument;
            Expected expected;
        };
        const QString track = QStringLiteral("Track"), playlist = QStringLiteral("Playlist");
        const QList<Case> cases{
            {"next", 0, 0, {}, "next", "", {.index = 1}},
            {"next at the last", 7, 0, {}, "next", "", {.index = 7}},
            {"next at the last, loop Playlist",
             7,
             0,
             {"loop Playlist"},
             "next",
             "",
             {.index = 0, .loop = playlist}},
            {"previous", 2, 0, {}, "previous", "", {.index = 1}},
            {"previous at the first, just begun", 0, 0, {}, "previous", "", {.index = 0}},
            {"previous past three seconds", 2, 10000, {}, "previous", "", {.index = 2, .restarted = true}},
            {"previous at the first, past three seconds",
             0,
             10000,
             {},
             "previous",
             "",
             {.index = 0, .restarted = true}},
            {"shuffle On", 3, 0, {}, "shuffle", "On", {.index = 0, .shuffle = true}},
            {"shuffle Off", 3, 0, {"shuffle On", "next"}, "shuffle", "Off", {.index = -1}},
            {"loop Playlist", 2, 0, {}, "loop", "Playlist", {.index = 2, .loop = playlist}},
            {"loop Track", 2, 0, {}, "loop", "Track", {.index = 2, .loop = track}},
            {"loop None", 2, 0, {"loop Track"}, "loop", "None", {.index = 2}},
            {"volume 0.5", 1, 0, {}, "volume", "0.5", {.index = 1, .volume = 0.5}},
        };
        for (const bool byButton : {false, true}) {
            for (const Case &c : cases) {
                QTest::addRow("%s (%s)", c.name, byButton ? "button" : "playerctl")
                    << byButton << c.start << c.playedMs << c.before << QString::fromLatin1(c.command)
                    << QString::fromLatin1(c.argument) << c.expected;
            }
        }
    }

    void commandsDoWhatTheButtonsDo() {
        QFETCH(bool, byButton);
        QFETCH(int, start);
        QFETCH(int, playedMs);
        QFETCH(QStringList, before);
        QFETCH(QString, command);
        QFETCH(QString, argument);
        QFETCH(Expected, expected);

        // From the list's order, repeat off, full volume: the queue is the playlist, `start` playing.
        controller().setShuffle(false);
        controller().setRepeatMode(platform::RepeatMode::none);
        controller().setVolume(1.0);
        QVERIFY(QCoro::waitFor(succeeds(controller().playList(_songs, start))));
        for (const QString &step : std::as_const(before)) {
            const int at = controller().state()->queueIndex();
            QCOMPARE(playerctl(step.split(QLatin1Char(' '))).exitCode, 0);
            if (step == QLatin1String("next"))
                QTRY_VERIFY_WITH_TIMEOUT(controller().state()->queueIndex() != at, waitMs);
            else if (step == QLatin1String("shuffle On"))
                QTRY_VERIFY_WITH_TIMEOUT(controller().state()->shuffle(), waitMs);
            else if (step == QLatin1String("loop Track"))
                QTRY_COMPARE_WITH_TIMEOUT(controller().state()->repeatMode(), platform::RepeatMode::one,
                                          waitMs);
            else if (step == QLatin1String("loop Playlist"))
                QTRY_COMPARE_WITH_TIMEOUT(controller().state()->repeatMode(), platform::RepeatMode::all,
                                          waitMs);
            else
                QFAIL(qPrintable(QStringLiteral("no wait for ") + step));
        }
        if (playedMs > 0)
            QVERIFY(QCoro::waitFor(succeeds(controller().seek(milliseconds(playedMs)))));
        QTRY_VERIFY_WITH_TIMEOUT(controller().state()->isPlaying(), waitMs);
        const QString current = controller().state()->currentSong()->id;
        const auto voice = controller().voiceHandle();
        // The desktop sees the queue as it stands before the command.
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out,
                                  controller().state()->currentSong()->title, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            _rig.client->properties(name()).value(QStringLiteral("CanGoPrevious")).toBool(),
            controller().state()->canGoPrevious(), waitMs);
        _rig.client->changes.clear();

        const QVariantMap shown = _rig.client->properties(name());
        if (byButton) {
            press(command, argument);
        } else if (command == QLatin1String("next") && !shown.value(QStringLiteral("CanGoNext")).toBool()) {
            // playerctl may refuse what the player says it cannot do; the bus call itself too.
            playerctl({command});
            _rig.client->call(name(), QStringLiteral("Next"));
        } else if (command == QLatin1String("previous") &&
                   !shown.value(QStringLiteral("CanGoPrevious")).toBool()) {
            playerctl({command});
            _rig.client->call(name(), QStringLiteral("Previous"));
        } else {
            const QStringList args =
                argument.isEmpty() ? QStringList{command} : QStringList{command, argument};
            QCOMPARE(playerctl(args).exitCode, 0);
        }

        // The player: which song, from where, and the queue's modes.
        QString song;
        if (expected.index < 0) {
            // Shuffle off returns to the list's order at the song that was current.
            QTRY_VERIFY_WITH_TIMEOUT(!controller().state()->shuffle(), waitMs);
            song = current;
            QCOMPARE(controller().state()->queue()[controller().state()->queueIndex()].id, current);
            QStringList order, listed;
            for (const auto &item : controller().state()->queue())
                order << item.id;
            for (const Song &s : std::as_const(_songs))
                listed << s.id;
            QCOMPARE(order, listed);
        } else if (expected.shuffle) {
            QTRY_VERIFY_WITH_TIMEOUT(controller().state()->shuffle(), waitMs);
            song = current;
            QCOMPARE(controller().state()->queueIndex(), 0);
        } else {
            song = _songs[expected.index].id;
            QTRY_COMPARE_WITH_TIMEOUT(controller().state()->queueIndex(), expected.index, waitMs);
            QTRY_COMPARE_WITH_TIMEOUT(controller().state()->currentSong()->id, song, waitMs);
        }
        if (expected.restarted) {
            QTRY_VERIFY_WITH_TIMEOUT(controller().currentPosition() < 3s, waitMs);
            QCOMPARE(controller().voiceHandle(), voice);
        } else if (song == current && playedMs == 0) {
            QCOMPARE(controller().voiceHandle(), voice); // nothing was started again
        }
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->volume(), expected.volume, waitMs);
        const platform::RepeatMode repeat =
            expected.loop == QLatin1String("Track")      ? platform::RepeatMode::one
            : expected.loop == QLatin1String("Playlist") ? platform::RepeatMode::all
                                                         : platform::RepeatMode::none;
        QTRY_COMPARE_WITH_TIMEOUT(controller().state()->repeatMode(), repeat, waitMs);

        // What the desktop reads and what it was told.
        const auto state = controller().state();
        QString title;
        for (const Song &s : std::as_const(_songs)) {
            if (s.id == song)
                title = s.title;
        }
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out,
                                  title, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("shuffle")}).out,
                                  expected.shuffle ? QStringLiteral("On") : QStringLiteral("Off"), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("loop")}).out, expected.loop, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("volume")}).out.toDouble(), expected.volume,
                                  waitMs);
        const QVariantMap props = _rig.client->properties(name());
        QCOMPARE(
            props.value(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")).toString(),
            title);
        QCOMPARE(props.value(QStringLiteral("Shuffle")).toBool(), expected.shuffle);
        QCOMPARE(props.value(QStringLiteral("LoopStatus")).toString(), expected.loop);
        QCOMPARE(props.value(QStringLiteral("Volume")).toDouble(), expected.volume);
        QCOMPARE(props.value(QStringLiteral("CanGoNext")).toBool(), state->hasNext());
        const int index = state->queueIndex();
        QCOMPARE(state->hasNext(),
                 index + 1 < state->queue().size() || expected.loop == QLatin1String("Playlist"));
        // Previous is possible with an entry before or, past three seconds, to start the song again;
        // the song plays on meanwhile, so the mark may be passed now.
        QTRY_VERIFY_WITH_TIMEOUT(controller().state()->canGoPrevious() ==
                                     (index > 0 || controller().currentPosition() > 3s),
                                 waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            _rig.client->properties(name()).value(QStringLiteral("CanGoPrevious")).toBool(),
            controller().state()->canGoPrevious(), waitMs);

        // Every change was announced, as clients that only listen see it.
        if (title !=
            announced(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")).toString())
            QCOMPARE(song, current); // unchanged, so not announced
        if (command == QLatin1String("shuffle"))
            QCOMPARE(announced(QStringLiteral("Shuffle")).toBool(), expected.shuffle);
        if (command == QLatin1String("loop"))
            QCOMPARE(announced(QStringLiteral("LoopStatus")).toString(), expected.loop);
        if (command == QLatin1String("volume"))
            QCOMPARE(announced(QStringLiteral("Volume")).toDouble(), expected.volume);
    }

    // The first song passes three seconds while the desktop watches: CanGoPrevious turns true by
    // itself and is announced, and Previous then starts the song again.
    void canGoPreviousFollowsThePlayingSong() {
        controller().setShuffle(false);
        controller().setRepeatMode(platform::RepeatMode::none);
        QVERIFY(QCoro::waitFor(succeeds(controller().playList(_songs, 0))));
        QVERIFY(QCoro::waitFor(succeeds(controller().seek(2s))));
        QTRY_COMPARE_WITH_TIMEOUT(
            _rig.client->properties(name()).value(QStringLiteral("CanGoPrevious")).toBool(), false, waitMs);
        _rig.client->changes.clear();
        QTRY_VERIFY_WITH_TIMEOUT(announced(QStringLiteral("CanGoPrevious")).toBool(), waitMs);
        QVERIFY(controller().currentPosition() > 3s);
        QCOMPARE(_rig.client->properties(name()).value(QStringLiteral("CanGoPrevious")).toBool(), true);
        QCOMPARE(playerctl({QStringLiteral("previous")}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(controller().currentPosition() < 3s, waitMs);
        QCOMPARE(controller().state()->queueIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            _rig.client->properties(name()).value(QStringLiteral("CanGoPrevious")).toBool(), false, waitMs);
    }
};

QTEST_MAIN(TestMprisPlayThrough)
#include "test_mpris_play_through.moc"
