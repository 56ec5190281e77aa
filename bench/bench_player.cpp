// The player panel's cost on the machine's software OpenGL: the CPU share of the whole process
// while the full player shows the turning record, beside a minimal Qt Quick program that only
// turns one image of the record's size, and the longest frame while the panel expands and
// collapses. Run under an X server (bench/bench_player.sh starts Xvfb and alternates the two):
//
//   bench_player player SECONDS      prints "side=<record side> cpu=<percent> fps=<frames/s>
//                                    frame_max_ms=<ms> frame_max_after_first_ms=<ms>
//                                    frame_cpu_max_ms=<ms> frame_cpu_max_after_first_ms=<ms>";
//                                    BENCH_PLAYER_PARTS=1 also prints the CPU per frame with each
//                                    part hidden in turn (or BENCH_PLAYER_PARTS=a,b+c: those)
//                                    BENCH_PLAYER_PAGE=playlist: the mini player over a playlist
//                                    page of the reference server instead of the library page
//   bench_player minimal SIDE SECONDS prints "cpu=<percent> fps=<frames/s>"
//   bench_player floor SIDE SECONDS  the same with a window-sized picture under the image
#include "platform/audio/audio_test_support.h"
#include "support/reference_server_process.h"
#include "support/ui_app.h"

#include "app/drawing/renderer_choice.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_repository.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvelle;

namespace {

// How long reading the OpenGL renderer's name took at the start of this process.
double pickMs = 0;

const char *sceneGraph() {
    return QQuickWindow::sceneGraphBackend() == QLatin1String("software") ? "software" : "opengl";
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `ms` without waking on its own: QTest::qWait sleeps in 10 ms steps,
// a hundred wake-ups a second that would count against a program at rest.
void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The process's CPU time over `seconds` of its event loop, as a share of one core.
double cpuShare(double seconds) {
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(int(seconds * 1000));
    return 100.0 * (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

// The CPU per frame with each named boolean property ("object.property") as it is and flipped,
// alternating over several rounds so that both sides see the same load on a shared machine.
void comparePropertyFlips(test::UiApp &ui, const QString &flips) {
    for (const QString &one : flips.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList names = one.split(QLatin1Char('.'));
        QObject *target = names.size() == 2 ? ui.object(names.at(0)) : nullptr;
        if (!target || !target->property(qPrintable(names.at(1))).isValid()) {
            std::fprintf(stderr, "no property %s\n", qPrintable(one));
            continue;
        }
        const QByteArray name = names.at(1).toLatin1();
        const bool original = target->property(name).toBool();
        std::vector<double> perFrame[2];
        for (int round = 0; round < 6; ++round) {
            for (int side = 0; side < 2; ++side) {
                target->setProperty(name, side == 0 ? original : !original);
                idle(300);
                const int before = ui.framesDrawn();
                const double share = cpuShare(2);
                perFrame[side].push_back(share * 20 / std::max(1, ui.framesDrawn() - before));
            }
        }
        target->setProperty(name, original);
        for (auto &values : perFrame)
            std::sort(values.begin(), values.end());
        std::fprintf(stderr, "%s=%s: %.2f ms cpu per frame (median of 6), flipped: %.2f ms\n",
                     qPrintable(one), original ? "true" : "false", perFrame[0][3], perFrame[1][3]);
    }
}

struct Longest {
    double wallMs = 0;
    // The process's CPU time between the same two swaps: what the frame cost, whether or not
    // other programs on a shared machine held the cores meanwhile.
    double cpuMs = 0;
};

// The longest gap between two frames while `done` is false, after `start` ran, and the most CPU
// time between two frames. Frames are timed where they are swapped, on the render thread.
Longest longestFrame(QQuickWindow &window, const std::function<void()> &start,
                     const std::function<bool()> &done) {
    struct Frames {
        QElapsedTimer clock;
        std::atomic<qint64> last{-1};
        std::atomic<qint64> longest{0};
        std::atomic<qint64> lastCpu{-1};
        std::atomic<qint64> longestCpu{0};
    };
    auto frames = std::make_shared<Frames>();
    frames->clock.start();
    const auto conn = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [frames] {
            const qint64 now = frames->clock.nsecsElapsed();
            const qint64 last = frames->last.exchange(now);
            if (last >= 0 && now - last > frames->longest)
                frames->longest = now - last;
            const auto cpu = qint64(cpuSeconds() * 1e9);
            const qint64 lastCpu = frames->lastCpu.exchange(cpu);
            if (lastCpu >= 0 && cpu - lastCpu > frames->longestCpu)
                frames->longestCpu = cpu - lastCpu;
        },
        Qt::DirectConnection);
    start();
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(5);
    QTest::qWait(50);
    QObject::disconnect(conn);
    return {double(frames->longest) / 1e6, double(frames->longestCpu) / 1e6};
}

int runPlayer(int seconds) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("app"));
    {
        platform::PreferencesStore store(folder + QStringLiteral("/settings.json"));
        QCoro::waitFor(store.setBool(settings_keys::hasAcceptedEula, true));
        // The player goes through its states without a sound server.
        QCoro::waitFor(store.setBool(QStringLiteral("dummy_sound_enabled"), true));
    }
    const QString tone = orvelle::test::makeTone(dir.path(), QStringLiteral("tone.flac"), 120);
    // Over a playlist page the program is logged in to the reference server (the login stored with
    // its token, so no keyring is needed); otherwise it rests on the library page without a server.
    const bool overPlaylist = qEnvironmentVariable("BENCH_PLAYER_PAGE") == QLatin1String("playlist");
    test::ReferenceServer server;
    if (overPlaylist) {
        const QString token = server.start() ? server.login(test::ReferenceServer::testUserName(),
                                                            test::ReferenceServer::testPassword())
                                             : QString();
        if (token.isEmpty()) {
            std::fprintf(stderr, "the reference server did not start: %s\n",
                         qPrintable(server.errorString()));
            return 1;
        }
        test::UiApp::prepare(folder, server.baseUrl(),
                             test::UiApp::loginEntry(test::ReferenceServer::testUserId(), token));
    }
    test::UiApp ui(folder);
    if (tone.isEmpty() || !ui.start(QSize(1280, 800))) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    if (overPlaylist) {
        ui.router().go(QStringLiteral("/library/playlist/pl-all-formats"));
        for (int i = 0; i < 1000 && !ui.item(QStringLiteral("songTile0")); ++i)
            QTest::qWait(10);
        if (!ui.item(QStringLiteral("songTile0"))) {
            std::fprintf(stderr, "the playlist page did not show its songs\n");
            return 1;
        }
    }

    Song song;
    song.id = QStringLiteral("bench");
    song.title = QStringLiteral("Benchmark Tone");
    song.artist = QStringLiteral("Nobody");
    song.albumId = QStringLiteral("album-bench");
    const RemoteFile file{QStringLiteral("file-bench"), QStringLiteral("flac")};
    song.songFiles = {file};
    QDir().mkpath(RemoteFile::getDownloadDirectory());
    QFile::copy(tone, file.localPath());
    const QString cover = ArtworkRepository::getAbsolutePath(song.albumId, ArtQuality::hq);
    QDir().mkpath(QFileInfo(cover).path());
    QFile::copy(QStringLiteral(ORVELLE_FIXTURES_DIR "/covers/blue_hq.jpg"), cover);

    MusicPlayerCubit &player = ui.app().musicPlayerCubit();
    player.requestPlaySong(song, file.id);
    QObject *panel = ui.object(QStringLiteral("musicPlayer"));
    const auto until = [](const std::function<bool()> &done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            QTest::qWait(10);
        return done();
    };
    if (!panel ||
        !until([&] { return player.isPlaying() && !player.artworkData().hqFilePath().isEmpty(); }) ||
        !until([&] { return panel->property("enterValue").toReal() == 1.0; }))
        return 1;

    // The panel draws the full player once ahead, unseen, while the mini player rests; a person
    // does not reach the card sooner.
    if (!until([&] { return !panel->property("warmedKey").toString().isEmpty(); }))
        std::fprintf(stderr, "the full player was not drawn ahead\n");
    QTest::qWait(300);
    ui.screenshot(QStringLiteral("player-mini-opengl.png"));
    // The mini player while the song plays: nothing on screen changes, so nothing should be drawn.
    std::fprintf(stderr, "measuring the mini player at rest\n");
    const int miniFramesBefore = ui.framesDrawn();
    const double miniCpu = cpuShare(seconds);
    const double miniFps = double(ui.framesDrawn() - miniFramesBefore) / seconds;

    const auto expanded = [&] { return panel->property("expanded").toBool(); };
    const auto collapsed = [&] { return panel->property("collapsed").toBool(); };
    const auto expand = [&] { QMetaObject::invokeMethod(panel, "onExpandTap"); };
    const auto collapse = [&] { QMetaObject::invokeMethod(panel, "onCloseTap"); };

    // The first expansion also builds what the full player draws; the later ones only move it.
    double worst = 0;
    double later = 0;
    double worstCpu = 0;
    double laterCpu = 0;
    for (int round = 0; round < 5; ++round) {
        const Longest up = longestFrame(ui.view(), expand, expanded);
        QTest::qWait(300);
        const Longest down = longestFrame(ui.view(), collapse, collapsed);
        QTest::qWait(300);
        std::fprintf(stderr,
                     "round %d: longest frame expanding %.1f ms (cpu %.1f ms), collapsing %.1f ms (cpu %.1f "
                     "ms)\n",
                     round, up.wallMs, up.cpuMs, down.wallMs, down.cpuMs);
        worst = std::max({worst, up.wallMs, down.wallMs});
        worstCpu = std::max({worstCpu, up.cpuMs, down.cpuMs});
        if (round > 0) {
            later = std::max({later, up.wallMs, down.wallMs});
            laterCpu = std::max({laterCpu, up.cpuMs, down.cpuMs});
        }
    }

    // The CPU per frame while the card moves, with each part hidden in turn.
    if (qEnvironmentVariableIsSet("BENCH_PLAYER_MOVING")) {
        for (const QString &name : qEnvironmentVariable("BENCH_PLAYER_MOVING").split(QLatin1Char(','))) {
            QList<QQuickItem *> hidden;
            for (const QString &one : name.split(QLatin1Char('+'), Qt::SkipEmptyParts))
                if (auto *part = qobject_cast<QQuickItem *>(ui.object(one)))
                    hidden.append(part);
            // Scaled to nothing: their visibility follows the card.
            for (QQuickItem *part : hidden)
                part->setScale(0);
            const double before = cpuSeconds();
            const int framesBefore = ui.framesDrawn();
            for (int i = 0; i < 3; ++i) {
                expand();
                until(expanded);
                collapse();
                until(collapsed);
            }
            std::fprintf(stderr, "moving without %s: %.1f ms cpu per frame\n", qPrintable(name),
                         1000 * (cpuSeconds() - before) / std::max(1, ui.framesDrawn() - framesBefore));
            for (QQuickItem *part : hidden)
                part->setScale(1);
        }
    }

    expand();
    if (!until(expanded))
        return 1;
    QQuickItem *vinyl = ui.item(QStringLiteral("vinyl"));
    if (!vinyl) {
        std::fprintf(stderr, "no record\n");
        return 1;
    }
    QTest::qWait(1000);
    // The full player as OpenGL draws it (the UI tests' screenshots come from the software
    // scene graph, which draws no shaders).
    ui.screenshot(QStringLiteral("player-full-opengl.png"));
    if (qEnvironmentVariableIsSet("BENCH_PLAYER_PARTS")) {
        // "a+b" hides both at once.
        const QStringList parts =
            qEnvironmentVariable("BENCH_PLAYER_PARTS") == QLatin1String("1")
                ? QStringList{QString(), QStringLiteral("coverBackground"), QStringLiteral("vinyl"),
                              QStringLiteral("vinylEffect"), QStringLiteral("seekBar")}
                : qEnvironmentVariable("BENCH_PLAYER_PARTS").split(QLatin1Char(','));
        for (const QString &name : parts) {
            QList<QQuickItem *> hidden;
            for (const QString &one : name.split(QLatin1Char('+'), Qt::SkipEmptyParts))
                if (QQuickItem *part = ui.item(one))
                    hidden.append(part);
            for (QQuickItem *part : hidden)
                part->setVisible(false);
            QTest::qWait(300);
            const int before = ui.framesDrawn();
            const double share = cpuShare(2);
            const int frames = ui.framesDrawn() - before;
            std::fprintf(stderr, "without %s: cpu %.1f %%, %d frames, %.1f ms cpu per frame\n",
                         qPrintable(name), share, frames, share * 20 / std::max(1, frames));
            for (QQuickItem *part : hidden)
                part->setVisible(true);
        }
    }
    if (qEnvironmentVariableIsSet("BENCH_PLAYER_FLIP"))
        comparePropertyFlips(ui, qEnvironmentVariable("BENCH_PLAYER_FLIP"));
    std::fprintf(stderr, "measuring the full player at rest\n");
    const int framesBefore = ui.framesDrawn();
    const double cpu = cpuShare(seconds);
    std::printf("renderer=%s pick_ms=%.1f mini_cpu=%.2f mini_fps=%.1f side=%d cpu=%.2f fps=%.1f "
                "frame_max_ms=%.1f frame_max_after_first_ms=%.1f "
                "frame_cpu_max_ms=%.1f frame_cpu_max_after_first_ms=%.1f\n",
                sceneGraph(), pickMs, miniCpu, miniFps, int(std::min(vinyl->width(), vinyl->height())), cpu,
                double(ui.framesDrawn() - framesBefore) / seconds, worst, later, worstCpu, laterCpu);
    return 0;
}

// With `picture`, a window-sized picture copied pixel for pixel lies under the turning image: the
// least any full player with a cover behind its record draws each frame.
int runMinimal(int side, int seconds, bool picture) {
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    QQmlComponent component(view.engine());
    component.setData(QStringLiteral("import QtQuick\n"
                                     "Rectangle {\n"
                                     "    color: \"#121212\"\n"
                                     "    Image {\n"
                                     "        anchors.fill: parent\n"
                                     "        visible: %2\n"
                                     "        sourceSize.width: 1280; sourceSize.height: 800\n"
                                     "        source: \"file://%3\"\n"
                                     "        smooth: false\n"
                                     "    }\n"
                                     "    Image {\n"
                                     "        anchors.centerIn: parent\n"
                                     "        width: %1; height: %1\n"
                                     "        sourceSize.width: %1; sourceSize.height: %1\n"
                                     "        source: \"qrc:/Orvelle/assets/vinyl/vinyl-spinning.png\"\n"
                                     "        smooth: true\n"
                                     "        FrameAnimation {\n"
                                     "            running: true\n"
                                     "            onTriggered: parent.rotation = (parent.rotation + 45 * "
                                     "frameTime) % 360\n"
                                     "        }\n"
                                     "    }\n"
                                     "}\n")
                          .arg(side)
                          .arg(picture ? QStringLiteral("true") : QStringLiteral("false"),
                               QStringLiteral(ORVELLE_FIXTURES_DIR "/covers/blue_hq.jpg"))
                          .toUtf8(),
                      QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        return 1;
    view.setContent(QUrl(), &component, root);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QTest::qWait(1000);
    int frames = 0;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&frames] { ++frames; }, Qt::DirectConnection);
    const double share = cpuShare(seconds);
    std::printf("renderer=%s pick_ms=%.1f cpu=%.2f fps=%.1f\n", sceneGraph(), pickMs, share,
                double(frames) / seconds);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    // The renderer the program would pick, for the player and the minimal programs alike.
    QElapsedTimer pick;
    pick.start();
    const QString renderer = chooseSceneGraphRenderer();
    pickMs = double(pick.nsecsElapsed()) / 1e6;
    std::fprintf(stderr, "renderer: %s, %s scene graph\n",
                 renderer.isEmpty() ? "(not read)" : qPrintable(renderer), sceneGraph());
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("player"))
        return runPlayer(args.at(2).toInt());
    if (args.size() >= 4 && args.at(1) == QLatin1String("minimal"))
        return runMinimal(args.at(2).toInt(), args.at(3).toInt(), false);
    if (args.size() >= 4 && args.at(1) == QLatin1String("floor"))
        return runMinimal(args.at(2).toInt(), args.at(3).toInt(), true);
    std::fprintf(stderr, "usage: bench_player player SECONDS | minimal SIDE SECONDS | floor SIDE SECONDS\n");
    return 2;
}
