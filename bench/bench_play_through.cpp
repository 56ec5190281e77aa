// The move to the next song of a queue, with "Continue with the next song" on: SONGS three-second
// songs played through by the player controller on the null sink, with the subscribers the program
// gives it (the player object the screens read, with its queue model, and the media session's
// handler). Around each move (the hand-over
// to the prepared voice, the cover look-up of the new song, the start of loading the one after):
//   - every event the UI thread handles is timed in the thread's own CPU time, leaving out the
//     bench's own timers: the longest one is the longest the move kept the thread from drawing, and
//     their sum is what the move cost the thread in all;
//   - a 1 ms heartbeat gives the longest the thread was kept from it in wall time, which also holds
//     the time other programs had the core.
// The process's resident memory, read with the first song playing and after each move, shows whether
// the held sounds grow with the queue; beside the files' sizes. Run by bench_play_through.sh, which
// provides the sound server.
// With QUEUE, the queue goes on past the SONGS played with as many more entries (the same files
// under other songs), for the costs that grow with the queue's length. BENCH_PLAY_THROUGH_SONG_MIB
// makes each song's file about that large (eight channels of 32-bit samples at a high rate), for
// the cost of letting a large file go as its song hands over.
//   bench_play_through [SONGS [QUEUE]]
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/app_audio_handler.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"
#include "platform/discord/discord_rpc.h"
#include "platform/http/http_client.h"
#include "platform/preferences/preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>

using namespace std::chrono_literals;
using namespace orvelle;

namespace {

class QuietSession : public platform::AudioSession {
public:
    QCoro::Task<void> configure(platform::AudioSessionConfiguration) override { co_return; }
    QCoro::Task<bool> setActive(bool) override { co_return true; }
    [[nodiscard]] bool isActive() const override { return true; }
    [[nodiscard]] std::optional<platform::AudioSessionConfiguration> configuration() const override {
        return std::nullopt;
    }
};

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Times each outermost event of the UI thread while `measuring`, other than those of `own`.
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool measuring = false;
    std::set<const QObject *> own;
    qint64 longestNs = 0;
    qint64 totalNs = 0;

    void reset() {
        longestNs = 0;
        totalNs = 0;
    }

    bool notify(QObject *receiver, QEvent *event) override {
        if (!measuring || _depth > 0 || QThread::currentThread() != thread() || own.count(receiver))
            return QCoreApplication::notify(receiver, event);
        ++_depth;
        const qint64 start = threadCpuNs();
        const bool handled = QCoreApplication::notify(receiver, event);
        const qint64 spent = threadCpuNs() - start;
        --_depth;
        longestNs = std::max(longestNs, spent);
        totalNs += spent;
        return handled;
    }

private:
    int _depth = 0;
};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const QList<double> &values) {
    return *std::max_element(values.begin(), values.end());
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

TimedApplication *application = nullptr;

// Runs the event loop until `done` holds or `ms` have passed, looking every millisecond; unlike
// QTest's waits it never sleeps, so the heartbeat measures the program, not the bench.
bool spin(int ms, const std::function<bool()> &done) {
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    application->own.insert(&poll);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() >= ms)
            loop.quit();
    });
    poll.start();
    loop.exec();
    application->own.erase(&poll);
    return done();
}

void spinFor(int ms) {
    spin(ms, [] { return false; });
}

} // namespace

int main(int argc, char **argv) {
    TimedApplication app(argc, argv);
    application = &app;
    const int count = argc > 1 ? std::max(2, atoi(argv[1])) : 8;
    const int queueLength = argc > 2 ? std::max(count, atoi(argv[2])) : count;
    QTemporaryDir dir;
    setAppSupportDirectory(dir.filePath(QStringLiteral("support/")));
    QDir().mkpath(RemoteFile::getDownloadDirectory());
    platform::AudioEngine engine(std::make_shared<platform::PulseOutput>());
    try {
        test::wait(engine.init());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "no sound server: %s\n", e.what());
        return 1;
    }
    platform::PreferencesStore store(dir.filePath(QStringLiteral("settings.json")));
    test::wait(store.setBool(settings_keys::continuousPlayEnabled, true));
    SettingsRepository settings(store);
    platform::HttpClient http;
    http.setBaseUrl(QStringLiteral("http://127.0.0.1:9")); // no covers: the default one
    ArtworkApi artworkApi(http);
    ArtworkRepository artwork(ArtworkRepository::Cache(), artworkApi);
    platform::DiscordRpc discord;
    auto controller = MusicPlayerController::createDetached();
    controller->attach(&engine, std::make_shared<QuietSession>(), &discord);
    test::wait(controller->init(artwork, settings));
    MusicPlayerCubit player(*controller);
    AppAudioHandler mediaSession(*controller, platform::MediaSessionConfig());

    QList<Song> songs;
    qint64 fileBytes = 0;
    const int songMiB = qEnvironmentVariableIntValue("BENCH_PLAY_THROUGH_SONG_MIB");
    // Three seconds of eight channels of 4-byte samples: 96 bytes a second per hertz.
    const QStringList large{QStringLiteral("-ar"), QString::number(qint64(songMiB) * (1 << 20) / 96),
                            QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")};
    for (int i = 0; i < count; ++i) {
        const QString tone =
            songMiB > 0
                ? test::makeTone(dir.path(), QStringLiteral("t%1.wav").arg(i), 3, large, 300 + 40 * i, 8)
                : test::makeTone(dir.path(), QStringLiteral("t%1.wav").arg(i), 3, {}, 300 + 40 * i);
        if (tone.isEmpty())
            return 1;
        Song song;
        song.id = QStringLiteral("s%1").arg(i);
        song.title = song.id;
        song.albumId = QStringLiteral("album");
        song.songFiles = {RemoteFile{QStringLiteral("f%1").arg(i), QStringLiteral("wav")}};
        QFile::copy(tone, song.songFiles[0].localPath());
        fileBytes = std::max(fileBytes, QFileInfo(tone).size());
        songs.append(song);
    }
    for (int i = count; i < queueLength; ++i) {
        Song song = songs[i % count];
        song.id = QStringLiteral("s%1").arg(i);
        song.title = song.id;
        songs.append(song);
    }

    // The heartbeat: the longest gap between two beats, reset at each move.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    app.own.insert(&beat);

    test::wait(controller->playList(songs, 0));
    spinFor(500);
    const double before = residentMiB();
    beat.start();
    int index = 0, mostVoices = 0;
    qint64 windowMs = 0;
    double mostResident = 0, afterFirst = 0;
    QList<double> stalls, longestEvents, totals;
    while (index + 1 < count) {
        // A window around the move: from half a second before the end to well after it.
        spinFor(2400);
        last = clock.nsecsElapsed();
        longest = 0;
        app.reset();
        app.measuring = true;
        QElapsedTimer window;
        window.start();
        const bool moved = spin(5000, [&] { return controller->state()->queueIndex() == index + 1; });
        mostVoices = std::max(mostVoices, engine.activeVoiceCount());
        spinFor(300);
        app.measuring = false;
        windowMs = std::max(windowMs, window.elapsed());
        if (!moved) {
            std::fprintf(stderr, "the queue did not move on from %d\n", index);
            return 1;
        }
        stalls.append(double(longest) / 1e6 - 1.0);
        longestEvents.append(double(app.longestNs) / 1e6);
        totals.append(double(app.totalNs) / 1e6);
        mostResident = std::max(mostResident, residentMiB());
        if (index == 0)
            afterFirst = residentMiB();
        mostVoices = std::max(mostVoices, engine.activeVoiceCount());
        ++index;
    }
    // A window as long as the longest around a move, in the middle of the last song: what the
    // player's own timers cost with no move.
    test::wait(controller->seek(0ms));
    spinFor(100);
    app.reset();
    app.measuring = true;
    last = clock.nsecsElapsed();
    longest = 0;
    spinFor(int(windowMs));
    app.measuring = false;
    const double quietTotal = double(app.totalNs) / 1e6;
    const double quietStall = double(longest) / 1e6 - 1.0;
    std::printf("%d songs of 3 s (WAV, %.2f MiB each) in a queue of %d, %d moves\n", count,
                double(fileBytes) / (1 << 20), queueLength, int(stalls.size()));
    std::printf("longest UI-thread event around a move (thread CPU): median %.2f ms, worst %.2f ms\n",
                median(longestEvents), worst(longestEvents));
    std::printf("UI-thread CPU of all events around a move: median %.2f ms, worst %.2f ms; %.2f ms in a "
                "%lld ms window with no move\n",
                median(totals), worst(totals), quietTotal, windowMs);
    std::printf("longest UI-thread stall around a move (heartbeat, wall): median %.2f ms, worst %.2f ms; "
                "%.2f ms in the window with no move\n",
                median(stalls), worst(stalls), quietStall);
    std::printf("voices at once: at most %d; resident memory: %.1f MiB with the first song playing, %.1f MiB "
                "after the first move, at most %.1f MiB after any later one (two files are %.1f MiB)\n",
                mostVoices, before, afterFirst, mostResident, 2.0 * double(fileBytes) / (1 << 20));
    return 0;
}
