// Memory that a large library tree adds to the program and keeps: the real window (offscreen) logged
// in against a reference server with a 50,000-song library, beside the same program against the
// small seed library, each in a fresh process, rounds alternating. Resident memory and PSS are read
// from /proc/self/smaps_rollup 10 s after the tree is shown, and again 10 s after one reload.
//
// Usage: bench_library_memory [rounds] [songs] [playlists] [folders]
//        bench_library_memory --child BASE_URL   (one measurement; used by the bench itself)
// Run it through bench/bench_library.sh, which gives it the keyring the login is kept in.

// The harness saves screenshots below this folder; the bench takes none.
#define ORVELLE_BINARY_DIR "."
#include "synthetic_library.h"

#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/preferences/settings_repository.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvelle;
using namespace orvelle::bench;
using orvelle::test::UiApp;

namespace {

constexpr int settleMs = 10'000;
constexpr int libraryLoadMs = 120'000;

struct Memory {
    double rssMiB = 0;
    double pssMiB = 0;
};

// The kernel gives the figures in kB, so "Rss: 204800 kB" becomes 200.0 MiB. If the file cannot be
// opened, both figures stay 0.
Memory readMemory() {
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    Memory m;
    if (!file.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The numbers are padded with a varying run of blanks; simplified() makes each run a
        // single one, so the number is always the second part.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "Rss:")
            m.rssMiB = parts[1].toDouble() / 1024.0;
        else if (parts[0] == "Pss:")
            m.pssMiB = parts[1].toDouble() / 1024.0;
    }
    return m;
}

// One program: started with the test user's login stored (see startLoggedIn), shows the library,
// measures after the tree settles and after a reload settles.
int child(const QString &baseUrl) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("home"));
    const std::unique_ptr<UiApp> ui = startLoggedIn(folder, baseUrl);
    if (!ui || !waitLibraryShown(*ui, libraryLoadMs)) {
        std::fprintf(stderr, "the library did not load\n");
        return 1;
    }
    QTest::qWait(settleMs);
    const Memory loaded = readMemory();
    ui->app().playlistsCubit().requestFetchPlaylists();
    QTest::qWait(100);
    if (!waitLibraryShown(*ui, libraryLoadMs)) {
        std::fprintf(stderr, "the reload did not finish\n");
        return 1;
    }
    QTest::qWait(settleMs);
    const Memory reloaded = readMemory();
    std::printf("%.1f %.1f %.1f %.1f\n", loaded.rssMiB, loaded.pssMiB, reloaded.rssMiB, reloaded.pssMiB);
    return 0;
}

// Runs one child and reads its four figures.
bool measure(const QString &baseUrl, std::vector<double> (&out)[4]) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same program again, so every measurement starts with a new heap and keeps nothing
    // from earlier rounds.
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), baseUrl});
    // The limit leaves room for the child's own waits: 30 s for the login, twice 120 s for loading
    // and twice 10 s to settle come to 290 s.
    if (!process.waitForFinished(300'000) || process.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    // Only the last line counts, so other text printed to stdout before it does no harm. Anything
    // but four figures is a failure, and nothing is added to out.
    const QList<QByteArray> figures = lines.last().split(' ');
    if (figures.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        out[i].push_back(figures[i].toDouble());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--child"))
        return child(args.value(1));
    const int rounds = args.value(0, QStringLiteral("3")).toInt();
    const int songs = args.value(1, QStringLiteral("50000")).toInt();
    const int playlists = args.value(2, QStringLiteral("500")).toInt();
    const int folders = args.value(3, QStringLiteral("50")).toInt();

    SyntheticServer small, large;
    if (!small.start(0, 0, 0) || !large.start(songs, playlists, folders)) {
        std::fprintf(stderr, "reference server did not start\n");
        return 1;
    }
    std::vector<double> idle[4], tree[4];
    for (int r = 0; r < rounds; ++r) {
        if (!measure(small.baseUrl(), idle) || !measure(large.baseUrl(), tree)) {
            std::fprintf(stderr, "a measurement failed\n");
            return 1;
        }
        std::fprintf(stderr, "round %d: idle RSS %.1f PSS %.1f, tree RSS %.1f PSS %.1f MiB\n", r + 1,
                     idle[0].back(), idle[1].back(), tree[0].back(), tree[1].back());
    }
    auto range = [](const std::vector<double> &v) {
        return QStringLiteral("%1 (%2–%3)")
            .arg(median(v), 0, 'f', 1)
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 1)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
    };
    std::vector<double> added[4];
    for (int i = 0; i < 4; ++i)
        for (int r = 0; r < rounds; ++r)
            added[i].push_back(tree[i][r] - idle[i][r]);
    std::printf("library: %d songs, %d playlists, %d folders; %d rounds, figures in MiB, median (range), "
                "%d s after the tree is shown\n",
                songs, playlists, folders, rounds, settleMs / 1000);
    const char *names[4] = {"RSS after load", "PSS after load", "RSS after a reload", "PSS after a reload"};
    for (int i = 0; i < 4; ++i)
        std::printf("%-20s idle %-22s tree %-22s added %s\n", names[i], qPrintable(range(idle[i])),
                    qPrintable(range(tree[i])), qPrintable(range(added[i])));
    return 0;
}
