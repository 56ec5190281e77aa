// Fetching and reading a 50,000-song library: total time from the request to the loaded tree, and
// the longest stall of the event loop meanwhile, compared with a bare transfer and parse.
//
// Usage: bench_library_fetch [songs] [playlists] [folders] [runs]
// Run it through bench/bench_library.sh, which gives it the keyring the login is kept in.

#include "app/model/playlist_folder.h"
#include "app/service/api/auth/auth_api.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/playlists/playlists_api.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/api/playlists/playlists_repository.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/http/http_client.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences/preferences_store.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvelle;

namespace {

// Ticks every millisecond and keeps the longest gap between two ticks.
class StallMeter : public QObject {
public:
    // The timer shares its thread's event loop with the work being measured. Work that holds the
    // loop for 80 ms delays the next tick by as much, and that gap is what is kept. A free loop
    // still shows about a millisecond.
    StallMeter() {
        // Qt's default coarse timers may drift by some per cent to save wake-ups, which would blur
        // gaps this small.
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    void start() {
        _longest = 0;
        _clock.start();
        // Zero is the moment the clock was restarted, so the wait before the first tick counts as
        // a gap too.
        _last = 0;
        _timer.start();
    }
    // Milliseconds; includes the gap up to now.
    double stop() {
        _timer.stop();
        // Work that runs right up to stop() has let no tick through since it began, so this last
        // gap has to be added by hand. With the last tick at 100 ms and stop() at 180 ms it is 80
        // ms; without it the parse in bareFetch would go unseen.
        _longest = std::max(_longest, _clock.nsecsElapsed() - _last);
        return double(_longest) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

struct Figures {
    double totalMs;
    double stallMs;
};

// Takes the middle after sorting, the third of five runs; an even count gives the upper middle
// value. It needs at least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The address and token are taken by value, so the coroutine keeps its own copies while suspended.
// The manager and `bytes` belong to the caller and must live until the task is done, as they do
// when it is awaited at once.
QCoro::Task<Figures> bareFetch(QNetworkAccessManager &nam, QUrl url, QByteArray token, qint64 *bytes) {
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    QNetworkRequest request(url);
    // This request goes round HttpClient and its interceptor, so it has to carry the token itself.
    request.setRawHeader("Authorization", "Bearer " + token);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    co_await reply.get();
    const QByteArray body = reply->readAll();
    // Parsed on the event loop on purpose: the parse belongs to both the total and the stall of
    // this baseline.
    const PlaylistFolder root = PlaylistFolder::fromJson(QJsonDocument::fromJson(body).object());
    const double total = double(clock.nsecsElapsed()) / 1e6;
    *bytes = body.size();
    // An empty id means the answer held no usable folder. It is only reported; the figures are
    // returned all the same.
    if (root.id.isEmpty())
        std::fprintf(stderr, "bare fetch read nothing\n");
    co_return Figures{total, meter.stop()};
}

// The shared client's transfer alone, without reading the answer.
QCoro::Task<Figures> clientFetch(platform::HttpClient &http, QString path) {
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    // The path has no host: the interceptor set up in run() adds the server's address and the
    // authorization.
    const platform::HttpResponse response = co_await http.get(path);
    const double total = double(clock.nsecsElapsed()) / 1e6;
    if (response.body.isEmpty())
        std::fprintf(stderr, "client fetch read nothing\n");
    co_return Figures{total, meter.stop()};
}

QCoro::Task<Figures> cubitFetch(PlaylistsCubit &cubit) {
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    co_await cubit.fetchPlaylists();
    const double total = double(clock.nsecsElapsed()) / 1e6;
    // The clock has been read by now, so the check and its message stay out of the total.
    if (cubit.state()->kind() != PlaylistsState::Kind::Loaded)
        std::fprintf(stderr, "fetch failed: %s\n", qPrintable(cubit.message()));
    co_return Figures{total, meter.stop()};
}

// The objects the fetches use are locals of this coroutine and stay alive across its awaits until
// it returns. The order matters: the server gives the address, the address allows the login, and
// the stored login is loaded before the first fetch.
QCoro::Task<int> run(QStringList args) {
    const int songs = args.value(0, QStringLiteral("50000")).toInt();
    const int playlists = args.value(1, QStringLiteral("500")).toInt();
    const int folders = args.value(2, QStringLiteral("50")).toInt();
    const int runs = args.value(3, QStringLiteral("5")).toInt();

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Authorization stays on here, which is why the bench logs in before it fetches anything.
    server.start(QStringLiteral(ORVELLE_REFERENCE_SERVER),
                 {QStringLiteral("--seed"), QStringLiteral(ORVELLE_FIXTURES_DIR "/seed_test.json"),
                  QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--synthetic"),
                  QStringLiteral("%1,%2,%3").arg(songs).arg(playlists).arg(folders),
                  QStringLiteral("--synthetic-audio"), QStringLiteral("audio/melody_cbr.mp3")});
    if (!server.waitForStarted() || !server.waitForReadyRead(60'000)) {
        std::fprintf(stderr, "reference server did not start\n");
        co_return 1;
    }
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QString baseUrl = line.mid(line.indexOf(QStringLiteral("http://")));

    QTemporaryDir dir;
    platform::PreferencesStore store(dir.filePath(QStringLiteral("settings.json")));
    // The interceptor reads the address from the store for each request, so it must be there
    // before the login is sent.
    co_await store.setString(settings_keys::serverUrl, baseUrl);
    platform::HttpClient http;
    platform::Keychain keychain(QStringLiteral("OrvelleBench"));
    AuthApi authApi(http);
    AuthRepository auth(authApi, store, keychain);
    // Captures the store and the auth repository by reference, so no request may go out once they
    // are gone. While no address is stored, the base address is empty.
    http.addInterceptor([&](platform::HttpRequest &request) {
        request.baseUrl = store.getString(settings_keys::serverUrl).value_or(QString());
        auth.authorize(request);
    });
    const Result<LoggedInUser> login =
        co_await authApi.login(QStringLiteral("tester"), QStringLiteral("orvelle-test-pass"));
    if (login.isErr()) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(login.error().toString()));
        co_return 1;
    }
    // Loading moves a token left in the entry into the keyring, and without a keyring drops the
    // login: run the bench in a session with an unlocked keyring (as bench_library.sh makes one).
    co_await store.setString(settings_keys::loggedInUser,
                             QStringLiteral(R"({"id":"%1","username":"tester","token":"%2"})")
                                 .arg(login.value().id, login.value().token));
    co_await auth.load();

    PlaylistsApi api(http);
    PlaylistsRepository repository(api, auth);
    // A manager apart from HttpClient, so that the baseline shares none of its handling.
    QNetworkAccessManager nam;
    // The same path that clientFetch asks for, so both transfer the same answer.
    const QUrl treeUrl(baseUrl + QStringLiteral("/api/users/") + login.value().id +
                       QStringLiteral("/folders"));

    // What the machine alone does to the loop: the longest gap while nothing at all is running.
    std::vector<double> idleStall;
    for (int i = 0; i < runs; ++i) {
        // The meter runs while the coroutine just waits on a timer. A stall of this size in the
        // fetches below is the machine's own noise.
        StallMeter meter;
        meter.start();
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(500);
        co_await qCoro(&pause, &QTimer::timeout);
        idleStall.push_back(meter.stop());
    }

    qint64 bytes = 0;
    // Its figures are dropped: setting up the first connection would otherwise weigh on the first
    // measured run.
    co_await bareFetch(nam, treeUrl, login.value().token.toLatin1(), &bytes); // warm-up
    std::vector<double> clientTotal, clientStall, bareTotal, bareStall, firstTotal, firstStall, reloadTotal,
        reloadStall;
    // The kinds of fetch take turns within each run, so a slow spell of the machine falls on all
    // of them and not on one alone.
    for (int i = 0; i < runs; ++i) {
        const Figures bare = co_await bareFetch(nam, treeUrl, login.value().token.toLatin1(), &bytes);
        bareTotal.push_back(bare.totalMs);
        bareStall.push_back(bare.stallMs);

        const Figures client = co_await clientFetch(http, QStringLiteral("/api/users/") + login.value().id +
                                                              QStringLiteral("/folders"));
        clientTotal.push_back(client.totalMs);
        clientStall.push_back(client.stallMs);

        // A new cubit for each run, so that its first fetch has no tree to replace; the second
        // then finds the one just loaded.
        PlaylistsCubit cubit(repository);
        const Figures first = co_await cubitFetch(cubit); // from the initial state
        firstTotal.push_back(first.totalMs);
        firstStall.push_back(first.stallMs);
        const Figures reload = co_await cubitFetch(cubit); // replacing a loaded tree
        reloadTotal.push_back(reload.totalMs);
        reloadStall.push_back(reload.stallMs);
    }

    const double transfer = median(clientTotal);
    // A `bare` of 0 leaves out the ratios, as for the baselines themselves. With a median total of
    // 300 ms, a bare fetch of 200 and a transfer of 150 it prints 1.50x and 2.00x.
    auto report = [transfer](const char *what, const std::vector<double> &total,
                             const std::vector<double> &stall, double bare) {
        // The longest stall is the worst of all runs and the median stall the usual one; a wide
        // gap between them points to a single outlier.
        std::printf("%-40s total %8.1f ms, longest stall %7.1f ms, median stall %6.1f ms", what,
                    median(total), *std::max_element(stall.begin(), stall.end()), median(stall));
        if (bare > 0)
            std::printf(", %.2fx bare, %.2fx the transfer alone", median(total) / bare,
                        median(total) / transfer);
        std::printf("\n");
    };
    std::printf("library: %d songs, %d playlists, %d folders; answer %.1f MiB; %d runs (total = median)\n",
                songs, playlists, folders, double(bytes) / (1024.0 * 1024.0), runs);
    // The total is the fixed length of the pause, repeated to match the number of runs; what
    // counts in this row is the stall.
    report("idle event loop (500 ms)", std::vector<double>(runs, 500.0), idleStall, 0);
    report("bare transfer + parse on the loop", bareTotal, bareStall, 0);
    report("HttpClient transfer alone", clientTotal, clientStall, 0);
    report("PlaylistsCubit fetch, first load", firstTotal, firstStall, median(bareTotal));
    report("PlaylistsCubit fetch, reload", reloadTotal, reloadStall, median(bareTotal));

    try {
        // Takes back the token that loading the login moved into the keyring, so the bench leaves
        // no entry behind.
        co_await keychain.remove(AuthRepository::tokenKey);
    } catch (const platform::KeychainException &) {
        // No keyring: nothing was put there either.
    }
    server.terminate();
    server.waitForFinished();
    co_return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Stays 1 unless run() delivers a result, so a loop that ends in some other way counts as
    // failure.
    int rc = 1;
    // Started from a zero timer so that the event loop is already running. run() can return early
    // without suspending, as when the server does not start, and a quit() before exec() would have
    // no effect and leave the program waiting.
    QTimer::singleShot(0, &app, [&] {
        // The lambda writes to locals of main, which remain valid because main stays in exec()
        // until quit() is called here.
        QCoro::connect(run(args), &app, [&](int result) {
            rc = result;
            app.quit();
        });
    });
    app.exec();
    return rc;
}
