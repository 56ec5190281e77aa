// Start-up of the whole program, from exec, beside a minimal Qt Quick program (one window, one
// text): its first frame, its first frame with content (the tab shell), and the frame after which
// it is still (for a fresh profile the terms page has slid in). With a fresh profile and with a
// stored login against the reference server on loopback; the minimal program also on the software
// scene graph, which the program picks where OpenGL is a software rasterizer. Run by
// bench_startup.sh, which provides the display, session bus, keyring and sound server.
//   bench_startup ORVELLE_BINARY N [S]    N alternating rounds of the four; with S, each run also
//                                          reads its resident memory and PSS S seconds after exec
// The minimal program is its own executable beside this one, linked with Qt Quick alone. Both
// write a line "orvelle-frame <CLOCK_MONOTONIC ns> <content 0|1>" to stderr per frame when
// ORVELLE_BENCH_FRAMES is set.
#include "app/service/api/auth/auth_api.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/http/http_client.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences/preferences_store.h"
#include "support/reference_server_process.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Moments {
    double firstFrame = -1;
    double firstContent = -1;
    double still = -1;
    double rssMiB = -1;
    double pssMiB = -1;
};

// Resident memory and proportional set size of a process, in MiB; -1 when it cannot be read.
std::pair<double, double> residentAndPss(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return {-1, -1};
    double rss = -1, pss = -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "Rss:")
            rss = fields[1].toDouble() / 1024;
        else if (fields[0] == "Pss:")
            pss = fields[1].toDouble() / 1024;
    }
    return {rss, pss};
}

// Context switches of each thread of a process by thread name: each is one sleep and wake.
std::map<QString, qint64> switchesByThread(qint64 pid) {
    std::map<QString, qint64> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QString name =
            QString::fromUtf8(comm.readAll().trimmed()).replace(QLatin1Char(' '), QLatin1Char('_'));
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                out[name] += line.split(':').last().trimmed().toLongLong();
        }
    }
    return out;
}

// Starts the program and reads its frame lines until it has been still for a second after its
// first content (or 30 s passed); then, if asked, reads its memory memoryAt seconds after exec and
// counts its threads' wakes; then ends it.
Moments measure(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                int wakesOver = 0, int memoryAt = 0) {
    QProcess process;
    QProcessEnvironment withFrames = env;
    withFrames.insert(QStringLiteral("ORVELLE_BENCH_FRAMES"), QStringLiteral("1"));
    process.setProcessEnvironment(withFrames);
    process.setStandardOutputFile(QProcess::nullDevice());
    Moments moments;
    qint64 lastFrame = -1;
    const qint64 start = monotonicNs();
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return moments;
    QByteArray pending;
    const auto ms = [start](qint64 ns) { return double(ns - start) / 1e6; };
    while (monotonicNs() - start < 30'000'000'000) {
        process.waitForReadyRead(50);
        pending += process.readAllStandardError();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline);
            pending.remove(0, newline + 1);
            if (!line.startsWith("orvelle-frame "))
                continue;
            const QList<QByteArray> parts = line.split(' ');
            const qint64 at = parts.value(1).toLongLong();
            const bool content = parts.value(2) == "1";
            if (moments.firstFrame < 0)
                moments.firstFrame = ms(at);
            if (content && moments.firstContent < 0)
                moments.firstContent = ms(at);
            lastFrame = at;
        }
        if (moments.firstContent >= 0 && monotonicNs() - lastFrame > 1'000'000'000)
            break;
        if (process.state() == QProcess::NotRunning)
            break;
    }
    if (lastFrame >= 0 && moments.firstContent >= 0)
        moments.still = ms(lastFrame);
    if (memoryAt > 0 && process.state() == QProcess::Running) {
        const qint64 wait = start + qint64(memoryAt) * 1'000'000'000 - monotonicNs();
        if (wait > 0)
            QThread::usleep(static_cast<unsigned long>(wait / 1000));
        std::tie(moments.rssMiB, moments.pssMiB) = residentAndPss(process.processId());
    }
    if (wakesOver > 0 && process.state() == QProcess::Running) {
        const auto before = switchesByThread(process.processId());
        QThread::sleep(wakesOver);
        const auto after = switchesByThread(process.processId());
        std::printf("  wakes a second of each thread over %d s, still and idle:", wakesOver);
        for (const auto &[name, count] : after) {
            const auto it = before.find(name);
            std::printf(" %s=%.1f", qPrintable(name),
                        double(count - (it == before.end() ? 0 : it->second)) / wakesOver);
        }
        std::printf("\n");
    }
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    return moments;
}

QCoro::Task<bool> logIn(orvelle::AuthRepository &auth) {
    const auto result = co_await auth.login(orvelle::test::ReferenceServer::testUserName(),
                                            orvelle::test::ReferenceServer::testPassword());
    co_return result.isOk();
}

// The cache folder all runs share: the graphics driver's and Qt's shader caches in it are the
// machine's, kept from one start to the next like the libraries in the page cache. What the
// program keeps there itself goes with each profile.
QString sharedCache() {
    static QTemporaryDir dir;
    QDir(dir.filePath(QStringLiteral("Orvelle"))).removeRecursively();
    return dir.path();
}

// A home of its own for one run of the program; with a login, a stored login to the server.
struct Profile {
    QTemporaryDir home;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), sharedCache());
        return env;
    }

    // The program reads its settings from its config folder ($XDG_CONFIG_HOME/Orvelle), its
    // downloads and covers from the data folder.
    bool storeLogin(const QString &serverUrl) {
        const QString folder = home.filePath(QStringLiteral("config/Orvelle"));
        QDir().mkpath(folder);
        orvelle::platform::PreferencesStore store(folder + QStringLiteral("/settings.json"));
        orvelle::SettingsRepository settings(store);
        QCoro::waitFor(settings.setServerURL(serverUrl));
        QCoro::waitFor(store.setBool(orvelle::settings_keys::hasAcceptedEula, true));
        orvelle::platform::HttpClient http;
        http.setBaseUrl(serverUrl);
        orvelle::AuthApi api(http);
        orvelle::platform::Keychain keychain;
        orvelle::AuthRepository auth(api, store, keychain);
        return QCoro::waitFor(logIn(auth));
    }
};

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int runBench(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString orvelle = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int memoryAt = argc > 3 ? std::max(0, atoi(argv[3])) : 0;
    const QString minimalProgram = QStringLiteral(ORVELLE_MINIMAL_PROGRAM);

    orvelle::test::ReferenceServer server;
    if (!server.start()) {
        std::fprintf(stderr, "reference server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    struct Series {
        const char *name;
        std::vector<double> first, content, still, rss, pss;
    };
    Series minimal{"minimal program", {}, {}, {}, {}, {}},
        minimalSoftware{"minimal, software", {}, {}, {}, {}, {}}, fresh{"fresh profile", {}, {}, {}, {}, {}},
        stored{"stored login", {}, {}, {}, {}, {}};
    const auto add = [memoryAt](Series &series, const Moments &m) {
        std::printf("  %-17s first frame %7.1f ms  first content %7.1f ms  still %7.1f ms", series.name,
                    m.firstFrame, m.firstContent, m.still);
        if (memoryAt > 0)
            std::printf("  at %d s resident %6.1f MiB  PSS %6.1f MiB", memoryAt, m.rssMiB, m.pssMiB);
        std::printf("\n");
        std::fflush(stdout);
        series.first.push_back(m.firstFrame);
        series.content.push_back(m.firstContent);
        series.still.push_back(m.still);
        series.rss.push_back(m.rssMiB);
        series.pss.push_back(m.pssMiB);
    };
    // One unmeasured start of each, so that every measured one finds the libraries in the page
    // cache alike.
    {
        Profile warm;
        measure(minimalProgram, {}, warm.environment());
        measure(orvelle, {}, warm.environment());
    }
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        Profile p0, p1, p2, p3;
        add(minimal, measure(minimalProgram, {}, p1.environment(), 0, memoryAt));
        // The same program on the software scene graph, which the program picks on such machines.
        QProcessEnvironment software = p0.environment();
        software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        add(minimalSoftware, measure(minimalProgram, {}, software, 0, memoryAt));
        add(fresh, measure(orvelle, {}, p2.environment(), 0, memoryAt));
        if (!p3.storeLogin(server.baseUrl())) {
            std::fprintf(stderr, "cannot store a login\n");
            return 1;
        }
        // In the last round, the stored-login program also tells how often its threads wake once
        // it is still, with nothing playing (goal: none periodically).
        server.resetRequestLog();
        add(stored, measure(orvelle, {}, p3.environment(), round == rounds ? 10 : 0, memoryAt));
        // A stored login that the program did not find would measure a second fresh profile.
        const QString tree =
            QStringLiteral("/api/users/%1/folders").arg(orvelle::test::ReferenceServer::testUserId());
        if (server.requestCount(tree) == 0) {
            std::fprintf(stderr, "the stored-login start did not ask for the library\n");
            return 1;
        }
    }
    const double base = median(minimal.first);
    std::printf("medians of %d rounds (ratio to the minimal program's first frame):\n", rounds);
    for (const Series *s : {&minimal, &minimalSoftware, &fresh, &stored})
        std::printf("  %-17s first frame %7.1f ms (%.2fx)  first content %7.1f ms (%.2fx)  still %7.1f ms "
                    "(%.2fx)\n",
                    s->name, median(s->first), median(s->first) / base, median(s->content),
                    median(s->content) / base, median(s->still), median(s->still) / base);
    if (memoryAt > 0) {
        std::printf("medians of %d rounds %d s after exec (ratio to the minimal program):\n", rounds,
                    memoryAt);
        for (const Series *s : {&minimal, &minimalSoftware, &fresh, &stored})
            std::printf("  %-17s resident %6.1f MiB (%.2fx)  PSS %6.1f MiB (%.2fx)\n", s->name,
                        median(s->rss), median(s->rss) / median(minimal.rss), median(s->pss),
                        median(s->pss) / median(minimal.pss));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup ORVELLE_BINARY [ROUNDS [MEMORY_SECONDS]]\n");
        return 2;
    }
    return runBench(argc, argv);
}
