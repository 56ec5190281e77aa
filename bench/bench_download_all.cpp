// "Download All" of a playlist of forty songs through the download queue (three at a time, each
// file written beside its place, synced and renamed), against curl fetching the same forty files
// from the same server in the same run, one after the other and three at a time.
//   bench_download_all [audio file in the fixtures' media folder] [rounds]
#include "app/model/remote_file.h"
#include "app/model/song.h"
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/download/download_repository.h"
#include "app/util/app_paths.h"
#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvelle;

namespace {

constexpr int songCount = 40;

// Works on a copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of four it takes the third. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The server's synthetic ids count from one in six digits, so index 0 is syn-file-000001.
QString fileId(int i) {
    return QStringLiteral("syn-file-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
}

// curl fetching every file into `folder`; `parallel` 0 for one after the other on one connection.
double curlSeconds(const QString &baseUrl, const QString &folder, int parallel) {
    // With --fail an HTTP error is a failed transfer, where curl would otherwise save the error
    // page as if it were the file.
    QStringList args{QStringLiteral("-s"), QStringLiteral("--fail")};
    if (parallel > 0)
        args << QStringLiteral("--parallel") << QStringLiteral("--parallel-max") << QString::number(parallel);
    for (int i = 0; i < songCount; ++i)
        args << baseUrl + QStringLiteral("/api/songs/download/") + fileId(i) << QStringLiteral("-o")
             << folder + QLatin1Char('/') + fileId(i);
    // Started before the process, so the time includes curl's own start-up.
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed\n");
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString audio = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("audio/melody.wav");
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const qint64 fileBytes = QFileInfo(QStringLiteral(ORVELLE_FIXTURES_DIR "/") + audio).size();

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The synthetic triple asks for forty songs, one playlist and no folders. Authorization is
    // off, so neither the queue nor curl has to send a login.
    server.start(QStringLiteral(ORVELLE_REFERENCE_SERVER),
                 {QStringLiteral("--seed"), QStringLiteral(ORVELLE_FIXTURES_DIR "/seed_test.json"),
                  QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-require-auth"),
                  QStringLiteral("--synthetic"), QStringLiteral("%1,1,0").arg(songCount),
                  QStringLiteral("--synthetic-audio"), audio});
    if (!server.waitForStarted() || !server.waitForReadyRead(60000)) {
        std::fprintf(stderr, "the reference server did not start\n");
        return 1;
    }
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QString baseUrl = line.mid(line.indexOf(QStringLiteral("http://")));

    // The songs are built here instead of being fetched, so their ids must follow the server's
    // numbering: syn-song-000001 goes with syn-file-000001.
    QList<Song> songs;
    for (int i = 0; i < songCount; ++i) {
        Song s;
        s.id = QStringLiteral("syn-song-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        RemoteFile f;
        f.id = fileId(i);
        f.format = QFileInfo(audio).suffix();
        s.songFiles = {f};
        songs.append(s);
    }

    std::vector<double> queue, curlOne, curlThree;
    for (int round = 0; round < rounds; ++round) {
        // A fresh support folder for each round, set before the download objects are built, so
        // that no file of an earlier round is found already there.
        QTemporaryDir support;
        setAppSupportDirectory(support.path() + QLatin1Char('/'));
        platform::HttpClient http;
        http.setBaseUrl(baseUrl);
        DownloadApi api(http);
        DownloadRepository repository(api);
        DownloadCubit cubit(repository);
        QEventLoop loop;
        // Connected before anything is queued, so no change is missed. The round ends when nothing
        // is running and nothing is waiting; a moment with no transfer running but songs still
        // queued does not end it.
        QObject::connect(&cubit, &DownloadCubit::queueChanged, &loop, [&] {
            if (cubit.runningCount() + cubit.queuedCount() == 0)
                loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        cubit.queueAll(QStringLiteral("syn-playlist-000001"), songs);
        loop.exec();
        queue.push_back(double(timer.nsecsElapsed()) / 1e9);
        // Counted after the time is taken, so the listing costs the queue nothing. Any number
        // other than forty ends the bench with an error instead of giving a figure for a partial
        // download.
        const int onDisk = int(QDir(RemoteFile::getDownloadDirectory()).entryList(QDir::Files).size());
        if (onDisk != songCount) {
            std::fprintf(stderr, "only %d of %d files arrived\n", onDisk, songCount);
            return 1;
        }

        // curl gets two empty folders of its own, so both of its runs write new files just as the
        // queue did.
        QTemporaryDir one;
        QTemporaryDir three;
        curlOne.push_back(curlSeconds(baseUrl, one.path(), 0));
        curlThree.push_back(curlSeconds(baseUrl, three.path(), 3));
    }
    server.terminate();
    server.waitForFinished();

    // A MiB is 1 << 20 bytes: forty files of 1,048,576 bytes make 40.0 MiB.
    const double mib = double(fileBytes) * songCount / double(1 << 20);
    std::printf("%d files of %lld bytes (%.1f MiB), medians of %d rounds\n", songCount, fileBytes, mib,
                rounds);
    std::printf("Download All (queue, 3 at a time): %.3f s  %.1f MiB/s\n", median(queue),
                mib / median(queue));
    std::printf("curl, one after the other:          %.3f s  %.1f MiB/s\n", median(curlOne),
                mib / median(curlOne));
    std::printf("curl, 3 at a time:                  %.3f s  %.1f MiB/s\n", median(curlThree),
                mib / median(curlThree));
    // A ratio of times, so above 1 the queue is the slower one: 1.2 s against 1.0 s prints 1.20.
    std::printf("ratio Download All / curl 3 at a time: %.2f\n", median(queue) / median(curlThree));
    return 0;
}
