// The playlist page with thousands of songs, in a real window on the offscreen platform: the time
// from opening the page to its first frame with rows, and the longest frame while the list is
// scrolled from end to end, once while the covers are fetched and once from the cover cache.
//
// Usage: bench_playlist_screen [songs]
// Run it through bench/bench_library.sh, which gives it the keyring the login is kept in.

// The harness saves screenshots below this folder; the bench takes none.
#define ORVELLE_BINARY_DIR "."
#include "synthetic_library.h"

#include "app/service/preferences/settings_repository.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace orvelle;
using namespace orvelle::bench;
using orvelle::test::UiApp;

namespace {

// Requests for covers since the server's log was last reset.
int coverRequests(const SyntheticServer &server) {
    int count = 0;
    const QJsonArray log =
        QJsonDocument::fromJson(server.call("GET", QStringLiteral("/_control/requests"))).array();
    for (const QJsonValue &entry : log) {
        if (entry[QStringLiteral("path")].toString().startsWith(QLatin1String("/api/images/")))
            ++count;
    }
    return count;
}

struct ScrollFigures {
    double longestMs = 0;
    double medianMs = 0;
    // The same in CPU time of the thread that builds and draws the frames, which other work on a
    // shared machine does not stretch.
    double longestCpuMs = 0;
    double medianCpuMs = 0;
    int frames = 0;
    int rows = 0;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Scrolls the list from its top to its end, `step` pixels a frame, timing each frame from the
// change of position to the frame shown.
ScrollFigures scrollEndToEnd(UiApp &ui, QQuickItem *list, qreal step) {
    ScrollFigures out;
    out.rows = list->property("count").toInt();
    list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
    ui.waitFrames(5);
    QElapsedTimer clock;
    qint64 swapped = -1;
    double cpuStart = 0, cpuSwapped = 0;
    QMetaObject::Connection onFrame = QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, [&] {
        swapped = clock.nsecsElapsed();
        cpuSwapped = threadCpuMs();
    });
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    for (qreal y = list->property("contentY").toReal() + step;; y += step) {
        const qreal maxY = list->property("contentHeight").toReal() - list->height() +
                           list->property("originY").toReal() + list->property("bottomMargin").toReal();
        const qreal target = std::min(y, maxY);
        swapped = -1;
        clock.start();
        cpuStart = threadCpuMs();
        list->setProperty("contentY", target);
        QElapsedTimer guard;
        guard.start();
        while (swapped < 0 && guard.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (swapped < 0)
            break;
        frames.push_back(double(swapped) / 1e6);
        cpuFrames.push_back(cpuSwapped - cpuStart);
        if (target >= maxY)
            break;
    }
    QObject::disconnect(onFrame);
    out.frames = int(frames.size());
    out.longestMs = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    out.medianMs = frames.empty() ? 0 : median(frames);
    out.longestCpuMs = cpuFrames.empty() ? 0 : *std::max_element(cpuFrames.begin(), cpuFrames.end());
    out.medianCpuMs = cpuFrames.empty() ? 0 : median(cpuFrames);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int songs = app.arguments().value(1, QStringLiteral("2000")).toInt();
    QTemporaryDir dir;

    // One playlist in the root folder holding every song.
    SyntheticServer server;
    if (!server.start(songs, 1, 0)) {
        std::fprintf(stderr, "reference server did not start\n");
        return 1;
    }
    auto ui = startLoggedIn(dir.filePath(QStringLiteral("playlist")), server.baseUrl());
    if (!ui) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    ui->waitFrames(5);

    // Opening: from the router's change to the first frame that shows the first row.
    QElapsedTimer clock;
    clock.start();
    ui->router().go(QStringLiteral("/library/playlist/syn-playlist-000001"));
    QQuickItem *list = nullptr;
    for (int i = 0; i < 12000 && !(list && ui->item(QStringLiteral("songTile0"))); ++i) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        list = ui->item(QStringLiteral("playlistList"));
    }
    if (!list) {
        std::fprintf(stderr, "the playlist did not load\n");
        return 1;
    }
    ui->waitFrames(1);
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    // The page slides in; the scroll starts once it stands still.
    ui->settle(list);

    server.call("DELETE", QStringLiteral("/_control/requests"));
    const ScrollFigures cold = scrollEndToEnd(*ui, list, 192);
    // Covers still on their way land during the pause, not during the second pass.
    QTest::qWait(2000);
    const int coldCovers = coverRequests(server);
    server.call("DELETE", QStringLiteral("/_control/requests"));
    const ScrollFigures warm = scrollEndToEnd(*ui, list, 192);
    QTest::qWait(500);
    const int warmCovers = coverRequests(server);

    std::printf("playlist of %d songs, window %dx%d\n", songs, ui->view().width(), ui->view().height());
    std::printf("open to the first frame with rows: %.1f ms\n", openMs);
    const auto report = [](const char *pass, const ScrollFigures &f, int covers) {
        std::printf("scroll end to end, %s: %d frames; wall median %.1f ms, longest %.1f ms; "
                    "UI thread CPU median %.1f ms, longest %.1f ms; %d cover requests\n",
                    pass, f.frames, f.medianMs, f.longestMs, f.medianCpuMs, f.longestCpuMs, covers);
    };
    report("covers fetched", cold, coldCovers);
    report("covers cached", warm, warmCovers);
    return 0;
}
