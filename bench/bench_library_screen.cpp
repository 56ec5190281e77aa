// The library page with a large library, in a real window on the offscreen platform: the time from
// a reloaded tree (PlaylistsLoaded) to the page's next frame, and the longest frame while the root
// of a library with thousands of playlists is scrolled from end to end.
//
// Usage: bench_library_screen [songs] [playlists] [folders] [runs]
// Run it through bench/bench_library.sh, which gives it the keyring the login is kept in.

// The harness saves screenshots below this folder; the bench takes none.
#define ORVELLE_BINARY_DIR "."
#include "synthetic_library.h"

#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/preferences/settings_repository.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvelle;
using namespace orvelle::bench;
using orvelle::test::UiApp;

namespace {

constexpr int libraryLoadMs = 60'000;

// Milliseconds from each reload's PlaylistsLoaded to the next frame the window shows.
std::vector<double> reloadToFrame(UiApp &ui, int runs) {
    std::vector<double> out;
    QElapsedTimer clock;
    PlaylistsCubit &cubit = ui.app().playlistsCubit();
    for (int i = 0; i < runs; ++i) {
        // Both use -1 for "not yet". loadedAt is a flag rather than a time: it turns 0 when the
        // clock starts, so frames shown before the reload has finished are ignored.
        qint64 loadedAt = -1, frameAt = -1;
        // The handlers hold references to this pass's locals, so both connections have to be cut
        // before the pass ends.
        QMetaObject::Connection onState = QObject::connect(&cubit, &StateHolderBase::stateChanged, [&] {
            if (cubit.kind() == PlaylistsState::Kind::Loaded) {
                clock.start();
                loadedAt = 0;
            }
        });
        QMetaObject::Connection onFrame = QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, [&] {
            // Keeps the first frame after Loaded; later swaps leave frameAt alone.
            if (loadedAt == 0 && frameAt < 0)
                frameAt = clock.nsecsElapsed();
        });
        cubit.requestFetchPlaylists();
        for (int w = 0; w < 1200 && frameAt < 0; ++w) {
            // Asks for a frame on every turn, so one is shown even if the reloaded tree looks the
            // same as before. The loop gives up after 1200 turns, about six seconds.
            ui.view().update();
            QTest::qWait(5);
        }
        QObject::disconnect(onState);
        QObject::disconnect(onFrame);
        out.push_back(double(frameAt) / 1e6);
    }
    return out;
}

// The times cover the frames counted in `frames`, while `rows` is the length the list itself
// reports.
struct ScrollFigures {
    double longestMs = 0;
    double medianMs = 0;
    int frames = 0;
    int rows = 0;
};

// Scrolls the list from its top to its end, `step` pixels a frame, timing each frame from the
// change of position to the frame shown.
ScrollFigures scrollEndToEnd(UiApp &ui, qreal step) {
    QQuickItem *list = ui.item(QStringLiteral("libraryList"));
    ScrollFigures out;
    out.rows = list->property("count").toInt();
    QElapsedTimer clock;
    qint64 swapped = -1;
    QMetaObject::Connection onFrame =
        QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, [&] { swapped = clock.nsecsElapsed(); });
    std::vector<double> frames;
    for (qreal y = list->property("contentY").toReal();; y += step) {
        // Worked out anew for each frame, since a ListView estimates its content height and may
        // move its origin as rows are created. With content 1000, height 800, origin 0 and margin
        // 40 the end is 240, so steps of 192 from 0 stop at 0, 192 and 240.
        const qreal maxY = list->property("contentHeight").toReal() - list->height() +
                           list->property("originY").toReal() + list->property("bottomMargin").toReal();
        const qreal target = std::min(y, maxY);
        // Cleared before the position changes, so a swap from the previous step cannot end this
        // one's wait.
        swapped = -1;
        clock.start();
        list->setProperty("contentY", target);
        QElapsedTimer guard;
        guard.start();
        while (swapped < 0 && guard.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // No frame within two seconds ends the scroll, and that step is left out of the figures.
        if (swapped < 0)
            break;
        frames.push_back(double(swapped) / 1e6);
        // Tested after the frame is recorded, so the shorter last step counts too.
        if (target >= maxY)
            break;
    }
    QObject::disconnect(onFrame);
    out.frames = int(frames.size());
    out.longestMs = *std::max_element(frames.begin(), frames.end());
    out.medianMs = median(frames);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int songs = args.value(0, QStringLiteral("50000")).toInt();
    const int playlists = args.value(1, QStringLiteral("5000")).toInt();
    const int folders = args.value(2, QStringLiteral("500")).toInt();
    const int runs = args.value(3, QStringLiteral("5")).toInt();
    QTemporaryDir dir;

    {
        SyntheticServer server;
        if (!server.start(songs, playlists, folders)) {
            std::fprintf(stderr, "reference server did not start\n");
            return 1;
        }
        auto ui = startLoggedIn(dir.filePath(QStringLiteral("tree")), server.baseUrl());
        if (!ui || !waitLibraryShown(*ui, libraryLoadMs)) {
            std::fprintf(stderr, "the library did not load\n");
            return 1;
        }
        const std::vector<double> times = reloadToFrame(*ui, runs);
        std::printf("library: %d songs, %d playlists, %d folders; %d runs\n", songs, playlists, folders,
                    runs);
        std::printf("PlaylistsLoaded to the next frame: median %.1f ms, longest %.1f ms\n", median(times),
                    *std::max_element(times.begin(), times.end()));
    }
    {
        // Every playlist straight in the root folder: one list of thousands of rows.
        SyntheticServer server;
        if (!server.start(songs, playlists, 0)) {
            std::fprintf(stderr, "reference server did not start\n");
            return 1;
        }
        auto ui = startLoggedIn(dir.filePath(QStringLiteral("flat")), server.baseUrl());
        if (!ui || !waitLibraryShown(*ui, libraryLoadMs)) {
            std::fprintf(stderr, "the library did not load\n");
            return 1;
        }
        ui->waitFrames(5);
        const ScrollFigures scroll = scrollEndToEnd(*ui, 192);
        std::printf(
            "scrolling %d rows end to end, 192 px a frame: %d frames, median %.1f ms, longest %.1f ms\n",
            scroll.rows, scroll.frames, scroll.medianMs, scroll.longestMs);
    }
    return 0;
}
