// The library kept for offline use against a reachable server in the same run: a large library
// is fetched (and kept) with the server up, then the server stops and the same reload is answered
// from the kept copy. Each figure is the time from asking for the tree to the first frame that
// shows it (PlaylistsLoaded, then the window's next frame).
//
// Usage: bench_offline_library [songs] [playlists] [folders] [runs]
// Run it through bench/bench_library.sh, which gives it the keyring the login is kept in.

// The harness saves screenshots below this folder; the bench takes none.
#define ORVELLE_BINARY_DIR "."
#include "synthetic_library.h"

#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_repository.h"
#include "support/silent_server.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvelle;
using namespace orvelle::bench;
using orvelle::test::SilentServer;
using orvelle::test::UiApp;

namespace {

// Milliseconds from each request for the tree to the first frame after it loaded.
std::vector<double> fetchToFrame(UiApp &ui, int runs) {
    std::vector<double> out;
    QElapsedTimer clock;
    PlaylistsCubit &cubit = ui.app().playlistsCubit();
    for (int i = 0; i < runs; ++i) {
        bool loaded = false;
        qint64 frameAt = -1;
        QMetaObject::Connection onState = QObject::connect(&cubit, &StateHolderBase::stateChanged, [&] {
            if (cubit.kind() == PlaylistsState::Kind::Loaded)
                loaded = true;
        });
        QMetaObject::Connection onFrame = QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, [&] {
            if (loaded && frameAt < 0)
                frameAt = clock.nsecsElapsed();
        });
        clock.start();
        cubit.requestFetchPlaylists();
        for (int w = 0; w < 12000 && frameAt < 0; ++w) {
            ui.view().update();
            QTest::qWait(1);
        }
        QObject::disconnect(onState);
        QObject::disconnect(onFrame);
        out.push_back(double(frameAt) / 1e6);
    }
    return out;
}

// Milliseconds from the start of the program (clock started before UiApp::start) to the first
// frame once the tree has loaded. A tree loaded while start() still ran is counted at the first
// frame after start() returned, so such a figure is at most too long.
double startToFrame(UiApp &ui, QElapsedTimer &clock) {
    PlaylistsCubit &cubit = ui.app().playlistsCubit();
    bool loaded = cubit.kind() == PlaylistsState::Kind::Loaded;
    qint64 frameAt = -1;
    QMetaObject::Connection onState = QObject::connect(&cubit, &StateHolderBase::stateChanged, [&] {
        if (cubit.kind() == PlaylistsState::Kind::Loaded)
            loaded = true;
    });
    QMetaObject::Connection onFrame = QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, [&] {
        if (loaded && frameAt < 0)
            frameAt = clock.nsecsElapsed();
    });
    for (int w = 0; w < 120000 && frameAt < 0; ++w) {
        ui.view().update();
        QTest::qWait(1);
    }
    QObject::disconnect(onState);
    QObject::disconnect(onFrame);
    return double(frameAt) / 1e6;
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
    const QString folder = dir.filePath(QStringLiteral("offline"));

    SyntheticServer server;
    if (!server.start(songs, playlists, folders)) {
        std::fprintf(stderr, "reference server did not start\n");
        return 1;
    }
    const Login login = logIn(server.baseUrl());
    const QString &userId = login.userId;
    UiApp::prepare(folder, server.baseUrl(), UiApp::loginEntry(userId, login.token));
    auto ui = std::make_unique<UiApp>(folder);
    QCoro::waitFor(ui->store().setBool(settings_keys::offlineLibraryEnabled, true));
    QElapsedTimer startClock;
    startClock.start();
    if (!ui->start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    ui->router().go(QStringLiteral("/library"));
    // Nothing kept yet: the tree comes from the server.
    const double reachableStart = startToFrame(*ui, startClock);
    const std::vector<double> reachable = fetchToFrame(*ui, runs);
    if (!QFileInfo::exists(ui->app().offlineLibrary().treePath(userId))) {
        std::fprintf(stderr, "the tree was not kept\n");
        return 1;
    }
    server.stop();
    const std::vector<double> kept = fetchToFrame(*ui, runs);
    if (!ui->app().offlineLibrary().isOffline()) {
        std::fprintf(stderr, "the kept copy was not shown\n");
        return 1;
    }
    // The program again with the stored login, the server's port taking connections and saying
    // nothing.
    const quint16 port = QUrl(server.baseUrl()).port();
    ui->stop();
    ui.reset();
    SilentServer silent;
    if (!silent.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "cannot listen on the server's port\n");
        return 1;
    }
    ui = std::make_unique<UiApp>(folder);
    startClock.start();
    if (!ui->start()) {
        std::fprintf(stderr, "the program did not start again\n");
        return 1;
    }
    ui->router().go(QStringLiteral("/library"));
    const double silentStart = startToFrame(*ui, startClock);
    if (silent.taken() == 0 || !ui->app().offlineLibrary().isOffline()) {
        std::fprintf(stderr, "the silent server was not asked, or the program is not offline\n");
        return 1;
    }
    const std::vector<double> silentRuns = fetchToFrame(*ui, runs);

    const double up = median(reachable);
    const double down = median(kept);
    std::printf("library: %d songs, %d playlists, %d folders; %d runs each\n", songs, playlists, folders,
                runs);
    std::printf("reachable server, request to frame: median %.1f ms, longest %.1f ms\n", up,
                *std::max_element(reachable.begin(), reachable.end()));
    std::printf("server stopped, kept copy, request to frame: median %.1f ms, longest %.1f ms\n", down,
                *std::max_element(kept.begin(), kept.end()));
    std::printf("kept / reachable: %.2fx (goal at most 1.5x)\n", down / up);
    std::printf("start to library frame: reachable server %.1f ms (first start, nothing kept); "
                "server taking connections and never answering %.1f ms (%.2fx)\n",
                reachableStart, silentStart, silentStart / reachableStart);
    std::printf("server never answering, kept copy, request to frame: median %.1f ms, longest %.1f ms "
                "(%.2fx the reachable server)\n",
                median(silentRuns), *std::max_element(silentRuns.begin(), silentRuns.end()),
                median(silentRuns) / up);
    return 0;
}
