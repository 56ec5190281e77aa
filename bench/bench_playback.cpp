// Playback figures: time from playSong to the first sound handed to the server (5-minute FLAC),
// resident memory while a 10-minute FLAC plays, CPU time per minute of playback compared with
// paplay playing the same decoded audio (and the part of ours that is FLAC decoding alone), and
// how often each thread wakes with nothing playing and while playing. Needs a PulseAudio server
// (scripts/test's, or the desktop's).
#include "app/model/song.h"
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/music_player_controller.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/http/http_client.h"
#include "platform/preferences/preferences_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T> &out, std::exception_ptr &error, bool &done) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
QCoro::Task<void> settle(QCoro::Task<void> task, std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

// Runs the event loop until the task ends (sleeping, not spinning, in between).
void run(QCoro::Task<void> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    settle(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/smaps_rollup in KiB: "Rss" for everything resident, "Anonymous" for the
// process's own memory without the pages of the shared libraries it maps.
qint64 rollupKiB(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/smaps_rollup"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
qint64 residentKiB() {
    return rollupKiB("Rss");
}
qint64 anonymousKiB() {
    return rollupKiB("Anonymous");
}

void spin(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// One player over a scratch app support directory, with a cached cover so no network is involved.
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<orvelle::platform::PreferencesStore> store;
    std::unique_ptr<orvelle::SettingsRepository> settings;
    std::unique_ptr<orvelle::platform::HttpClient> http;
    std::unique_ptr<orvelle::ArtworkApi> artworkApi;
    std::unique_ptr<orvelle::ArtworkRepository> artwork;
    std::unique_ptr<orvelle::platform::AudioEngine> engine;
    std::unique_ptr<orvelle::MusicPlayerController> controller;

    Rig() {
        orvelle::setAppSupportDirectory(dir.path() + QStringLiteral("/"));
        store = std::make_unique<orvelle::platform::PreferencesStore>(
            dir.filePath(QStringLiteral("settings.json")));
        settings = std::make_unique<orvelle::SettingsRepository>(*store);
        http = std::make_unique<orvelle::platform::HttpClient>();
        artworkApi = std::make_unique<orvelle::ArtworkApi>(*http);
        artwork =
            std::make_unique<orvelle::ArtworkRepository>(orvelle::ArtworkRepository::Cache(), *artworkApi);
        auto output = std::make_shared<orvelle::platform::PulseOutput>();
        engine = std::make_unique<orvelle::platform::AudioEngine>(output);
        run(engine->init());
        controller = orvelle::MusicPlayerController::createDetached();
        controller->attach(engine.get(), std::make_shared<orvelle::platform::PulseAudioSession>(output),
                           nullptr);
        run(controller->init(*artwork, *settings));
    }

    orvelle::Song song(const QString &source, const QString &id) {
        orvelle::Song s;
        s.id = id;
        s.title = id;
        s.artist = QStringLiteral("Bench");
        s.album = QStringLiteral("Bench");
        s.albumId = QStringLiteral("bench-album");
        const orvelle::RemoteFile file{id, QStringLiteral("flac")};
        s.songFiles = {file};
        QDir().mkpath(orvelle::RemoteFile::getDownloadDirectory());
        if (!QFileInfo::exists(file.localPath()))
            QFile::copy(source, file.localPath());
        const QString cover = orvelle::ArtworkRepository::getAbsolutePath(s.albumId, orvelle::ArtQuality::hq);
        if (!QFileInfo::exists(cover)) {
            QDir().mkpath(QFileInfo(cover).absolutePath());
            QImage image(600, 600, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            image.save(cover, "JPG");
        }
        return s;
    }
};

const QString fiveMinutes = QStringLiteral(ORVELLE_FIXTURES_DIR "/bench/bench_5min.flac");
const QString tenMinutes = QStringLiteral(ORVELLE_FIXTURES_DIR "/bench/bench_10min.flac");

// playSong to the first frames of the new voice handed to the sound server.
void BM_PlaySongToStreamStart(benchmark::State &state) {
    if (!QFileInfo::exists(fiveMinutes)) {
        state.SkipWithError("bench fixtures missing: build the bench_fixtures target");
        return;
    }
    Rig rig;
    const orvelle::Song song = rig.song(fiveMinutes, QStringLiteral("five"));
    run(rig.controller->playSong(song, QString())); // warm-up: page cache, decoder, stream
    spin(300ms);
    for (auto _ : state) {
        run(rig.controller->stop());
        spin(200ms);
        const auto start = std::chrono::steady_clock::now();
        run(rig.controller->playSong(song, QString()));
        const auto voice = *rig.controller->voiceHandle();
        while (!rig.engine->firstOutputTime(voice))
            spin(1ms);
        const auto elapsed = *rig.engine->firstOutputTime(voice) - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    run(rig.controller->stop());
}
BENCHMARK(BM_PlaySongToStreamStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Resident memory of the whole process while a 10-minute FLAC plays and is sought around.
void BM_ResidentWhilePlaying(benchmark::State &state) {
    if (!QFileInfo::exists(tenMinutes)) {
        state.SkipWithError("bench fixtures missing: build the bench_fixtures target");
        return;
    }
    Rig rig;
    const orvelle::Song song = rig.song(tenMinutes, QStringLiteral("ten"));
    const qint64 before = residentKiB();
    const qint64 anonBefore = anonymousKiB();
    qint64 peak = 0, anonPeak = 0;
    for (auto _ : state) {
        run(rig.controller->playSong(song, QString()));
        for (int i = 0; i < 10; ++i) {
            spin(500ms);
            run(rig.controller->seek(std::chrono::milliseconds(i * 55'000)));
            peak = std::max(peak, residentKiB());
            anonPeak = std::max(anonPeak, anonymousKiB());
        }
        run(rig.controller->stop());
    }
    const double fileMiB = double(QFileInfo(tenMinutes).size()) / (1024 * 1024);
    state.counters["file_MiB"] = fileMiB;
    state.counters["rss_before_MiB"] = double(before) / 1024;
    state.counters["rss_peak_MiB"] = double(peak) / 1024;
    // What playing costs on top of the idle process, and the part of it that is not library code.
    state.counters["growth_over_file_MiB"] = double(peak - before) / 1024 - fileMiB;
    state.counters["anon_growth_over_file_MiB"] = double(anonPeak - anonBefore) / 1024 - fileMiB;
}
BENCHMARK(BM_ResidentWhilePlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU seconds of a paplay child per minute, playing `path` for `window` (its start included).
double paplayCpuPerMinute(const QString &path, std::chrono::seconds window) {
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {path});
    paplay.waitForStarted();
    spin(window + 1s);
    paplay.terminate();
    paplay.waitForFinished(5000);
    return (cpuSeconds(RUSAGE_CHILDREN) - childrenBefore) / double(window.count() + 1) * 60.0;
}

// CPU of this process per minute of playback, against paplay playing the same audio decoded to
// WAV (paplay only has to copy samples, so it is the floor for any player). CPU accounting on a VM
// is coarse and noisy, so both are measured in alternating rounds and the medians reported.
void BM_CpuPerMinute(benchmark::State &state) {
    if (!QFileInfo::exists(tenMinutes)) {
        state.SkipWithError("bench fixtures missing: build the bench_fixtures target");
        return;
    }
    constexpr auto window = 30s;
    constexpr int rounds = 3;
    Rig rig;
    const orvelle::Song song = rig.song(tenMinutes, QStringLiteral("cpu"));
    const QString wav = rig.dir.filePath(QStringLiteral("decoded.wav"));
    QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                 QStringLiteral("-y"), QStringLiteral("-i"), tenMinutes,
                                                 QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), wav});
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> ours, theirs, theirsFlac;
    for (auto _ : state) {
        // Idle cost of the event loop spinning here, taken off our figure.
        const double idleStart = cpuSeconds(RUSAGE_SELF);
        spin(5s);
        const double idlePerSecond = (cpuSeconds(RUSAGE_SELF) - idleStart) / 5.0;

        for (int round = 0; round < rounds; ++round) {
            run(rig.controller->playSong(song, QString()));
            spin(1s);
            const double start = cpuSeconds(RUSAGE_SELF);
            spin(window);
            const double used = cpuSeconds(RUSAGE_SELF) - start - idlePerSecond * double(window.count());
            run(rig.controller->stop());
            ours.push_back(std::max(used, 0.0) / double(window.count()) * 60.0);

            theirs.push_back(paplayCpuPerMinute(wav, window));
            theirsFlac.push_back(paplayCpuPerMinute(tenMinutes, window));
        }
    }
    state.counters["orvelle_cpu_s_per_min"] = median(ours);
    state.counters["orvelle_core_pct"] = median(ours) / 60.0 * 100.0;
    state.counters["paplay_cpu_s_per_min"] = median(theirs);
    state.counters["paplay_core_pct"] = median(theirs) / 60.0 * 100.0;
    // paplay decoding the FLAC itself (libsndfile): context only, the goal is against the above.
    state.counters["paplay_flac_core_pct"] = median(theirsFlac) / 60.0 * 100.0;
}
BENCHMARK(BM_CpuPerMinute)->Iterations(1)->Unit(benchmark::kSecond);

// Context switches of each of this process's threads, by thread name (threads of one name
// summed): each is one time the thread went to sleep and woke again.
std::map<QString, qint64> switchesByThread() {
    std::map<QString, qint64> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                out[name] += line.split(':').last().trimmed().toLongLong();
        }
    }
    return out;
}

void countWakes(benchmark::State &state, const QString &prefix, std::chrono::seconds window) {
    const auto before = switchesByThread();
    spin(window);
    const auto after = switchesByThread();
    double total = 0;
    for (const auto &[name, count] : after) {
        const auto it = before.find(name);
        const double perSecond =
            double(count - (it == before.end() ? 0 : it->second)) / double(window.count());
        state.counters[(prefix + name).toStdString()] = perSecond;
        total += perSecond;
    }
    state.counters[(prefix + QStringLiteral("all")).toStdString()] = total;
}

// Wakes a second of each thread, with the engine, session and controller set up as at start-up and
// nothing playing (goal: none but the bench's own single timer), then while a song plays.
void BM_ThreadWakes(benchmark::State &state) {
    if (!QFileInfo::exists(tenMinutes)) {
        state.SkipWithError("bench fixtures missing: build the bench_fixtures target");
        return;
    }
    constexpr auto window = 10s;
    Rig rig;
    const orvelle::Song song = rig.song(tenMinutes, QStringLiteral("wakes"));
    for (auto _ : state) {
        spin(1s);
        countWakes(state, QStringLiteral("idle_"), window);
        run(rig.controller->playSong(song, QString()));
        spin(2s);
        countWakes(state, QStringLiteral("playing_"), window);
        run(rig.controller->stop());
        spin(1s);
        countWakes(state, QStringLiteral("stopped_"), window);
    }
}
BENCHMARK(BM_ThreadWakes)->Iterations(1)->Unit(benchmark::kSecond);

// CPU of FLAC decoding alone per minute of the 10-minute file, as the engine decodes it (to float
// at the file's rate): the floor under our playback figure that paplay on decoded audio does not
// pay.
void BM_DecodeCpuPerMinute(benchmark::State &state) {
    if (!QFileInfo::exists(tenMinutes)) {
        state.SkipWithError("bench fixtures missing: build the bench_fixtures target");
        return;
    }
    QFile file(tenMinutes);
    file.open(QIODevice::ReadOnly);
    const auto bytes = std::make_shared<QByteArray>(file.readAll());
    std::vector<float> buffer(2048 * 2);
    double perMinute = 0;
    for (auto _ : state) {
        orvelle::platform::AudioDecoder decoder(bytes, 44100);
        const double start = cpuSeconds(RUSAGE_THREAD);
        std::int64_t frames = 0;
        for (int n; (n = decoder.read(buffer.data(), 2048)) > 0;)
            frames += n;
        perMinute = (cpuSeconds(RUSAGE_THREAD) - start) / (double(frames) / 44100.0 / 60.0);
    }
    state.counters["decode_cpu_s_per_min"] = perMinute;
    state.counters["decode_core_pct"] = perMinute / 60.0 * 100.0;
}
BENCHMARK(BM_DecodeCpuPerMinute)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
