// Covers far larger than they are shown: a playlist of songs from as many albums, each with a
// 5000 × 5000 cover, scrolled from end to end in a real window on the offscreen platform. Reports
// the resident memory the pass added and still holds once every cover has landed, and the longest
// frame while scrolling (wall time and the UI thread's CPU time).
//
// Usage: bench_cover_memory [songs] [cover folder]
// The covers are made once into the cover folder (default /tmp/orvelle-bench-covers) and reused.

// The harness saves screenshots below this folder; the bench takes none.
#define ORVELLE_BINARY_DIR "."
#include "support/ui_app.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace orvelle;
using orvelle::test::UiApp;

namespace {

// Side of a cover in pixels. Decoded at 4 bytes a pixel, one cover takes 5000 × 5000 × 4 =
// 100,000,000 bytes, about 95 MiB, so 200 of them held at full size would need some 18.6 GiB. The
// memory added by the pass is to be read against that.
constexpr int coverSide = 5000;

// Takes the process's resident set from Linux's /proc, where it is given in kB: a value of 204800
// gives 200.0. The result is -1 when the file cannot be opened or holds no such line.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The first six characters are the label itself; trimming drops the padding after it, and
        // the word before the next space is the number without its unit.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// CPU time of the calling thread alone: time spent blocked or used by other threads does not
// count. Two readings can be subtracted only when both come from the same thread.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Padded to four digits, so 7 gives cover_0007.jpg; from 10000 on the name just grows longer and
// stays distinct. makeCovers and writeSeed both take the name from here, which keeps the seed's
// paths in step with the files.
QString coverName(int i) {
    return QStringLiteral("cover_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// One flat colour per album with its number written large, so no two covers are alike.
bool makeCovers(const QString &folder, int count) {
    QDir().mkpath(folder);
    std::vector<int> missing;
    for (int i = 0; i < count; ++i) {
        // A cover counts as made once a file of its name exists. After a change to coverSide or to
        // the drawing, empty the folder, or the old pictures are used again.
        if (!QFile::exists(folder + QLatin1Char('/') + coverName(i)))
            missing.push_back(i);
    }
    if (missing.empty())
        return true;
    std::fprintf(stderr, "making %zu covers of %d x %d in %s\n", missing.size(), coverSide, coverSide,
                 qPrintable(folder));
    // Draws on the global thread pool and returns when the last cover is done. Each cover being
    // drawn holds its full 95 MiB, so the peak grows with the number of threads. Drawing text
    // needs the QGuiApplication that main has made by then.
    const std::vector<bool> made = QtConcurrent::blockingMapped(missing, [folder](int i) {
        QImage image(coverSide, coverSide, QImage::Format_RGB32);
        // Steps of 37 degrees share no factor with 360, so a hue comes back only after 360 covers;
        // cover 10 gets 370 % 360 = 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        QPainter painter(&image);
        painter.setPen(Qt::white);
        QFont font;
        font.setPixelSize(1200);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        return image.save(folder + QLatin1Char('/') + coverName(i), "JPEG", 60);
    });
    return std::all_of(made.begin(), made.end(), [](bool ok) { return ok; });
}

// The test seed's user with one playlist of `count` songs, each of its own album and cover.
bool writeSeed(const QString &seedPath, int count) {
    QFile testSeed(QStringLiteral(ORVELLE_FIXTURES_DIR "/seed_test.json"));
    if (!testSeed.open(QIODevice::ReadOnly))
        return false;
    // The fixture is the base: its other keys stay as they are, while albums, songs and users are
    // replaced below.
    QJsonObject seed = QJsonDocument::fromJson(testSeed.readAll()).object();
    QJsonArray albums, songs, playlistSongs;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        // Both qualities name the same file, so whichever one is asked for has the full 5000 pixel
        // side. The path leads through the "covers" link that main puts into the media folder.
        albums.append(QJsonObject{{"id", "album-" + n},
                                  {"title", "Album " + n},
                                  {"artist", QJsonObject{{"id", "artist-" + n}, {"name", "Artist " + n}}},
                                  {"cover_hq", "covers/" + coverName(i)},
                                  {"cover_lq", "covers/" + coverName(i)}});
        // All songs share one audio file under different file ids; what differs from row to row is
        // the album, and with it the cover.
        songs.append(QJsonObject{
            {"id", "song-" + n},
            {"title", "Song " + n},
            {"album", "album-" + n},
            {"files",
             QJsonArray{QJsonObject{{"id", "file-" + n}, {"format", "mp3"}, {"path", "song.mp3"}}}}});
        playlistSongs.append("song-" + n);
    }
    // The fixture's first user keeps its other fields and gets a new library; Server::login
    // depends on that user's name and password.
    QJsonObject user = seed.value("users").toArray().first().toObject();
    user.insert("library", QJsonObject{{"id", "folder-root"},
                                       {"name", "Library"},
                                       {"folders", QJsonArray()},
                                       {"playlists", QJsonArray{QJsonObject{{"id", "pl-covers"},
                                                                            {"name", "Covers"},
                                                                            {"songs", playlistSongs}}}}});
    seed.insert("albums", albums);
    seed.insert("songs", songs);
    seed.insert("users", QJsonArray{user});
    QFile out(seedPath);
    // The file is flushed and closed as `out` goes out of scope, before main starts the server
    // that reads it.
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(seed).toJson()) > 0;
}

// Runs the reference server for the length of the bench. start() has to succeed before login(),
// which builds its address from baseUrl.
struct Server {
    QProcess process;
    QString baseUrl;
    QNetworkAccessManager nam;

    bool start(const QString &seed, const QString &media) {
        // Standard output stays piped, because the address is read from it; messages on standard
        // error go straight to the terminal.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ORVELLE_REFERENCE_SERVER),
                      {QStringLiteral("--seed"), seed, QStringLiteral("--media"), media,
                       QStringLiteral("--port"), QStringLiteral("0")});
        // Port 0 lets the system pick a free port, so the address is known only from the server's
        // first line of output.
        if (!process.waitForStarted() || !process.waitForReadyRead(120'000))
            return false;
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        baseUrl = line.mid(line.indexOf(QStringLiteral("http://")));
        return true;
    }

    QJsonObject login() {
        QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/users/login")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(
            nam.post(request, QByteArrayLiteral(R"({"username":"tester","password":"orvelle-test-pass"})")));
        // The spy is connected before control returns to the event loop, so the end of the request
        // cannot slip past it. Its wait() runs the loop that the network manager needs to get on
        // with the transfer.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        finished.wait(30'000);
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // Waits for the process to end before its QProcess is destroyed. In main the server is
    // declared after the temporary folder and before the UiApp, so it outlives the program and is
    // gone before the folder is removed.
    ~Server() {
        process.terminate();
        process.waitForFinished();
    }
};

// The covers under `from` that hold a decoded image, and all of them.
QPair<int, int> coversShown(QQuickItem *from) {
    QPair<int, int> out{0, 0};
    const QList<QQuickItem *> children = from->childItems();
    for (QQuickItem *child : children) {
        // Matches part of the class name, since types defined in QML carry a generated suffix
        // after their own name.
        if (QByteArray(child->metaObject()->className()).contains("RoundImage")) {
            ++out.second;
            out.first += child->property("loaded").toBool() ? 1 : 0;
        }
        // Goes on below a cover as well, through the whole tree of items. Rows the list has not
        // created are not in that tree and so are not counted.
        const QPair<int, int> below = coversShown(child);
        out.first += below.first;
        out.second += below.second;
    }
    return out;
}

struct Frames {
    double longestMs = 0;
    double longestCpuMs = 0;
    int count = 0;
};

// Scrolls the list from its top to its end, `step` pixels a frame, timing each frame from the
// change of position to the frame shown.
Frames scrollEndToEnd(UiApp &ui, QQuickItem *list, qreal step) {
    Frames out;
    QElapsedTimer clock;
    qint64 swapped = -1;
    double cpuStart = 0, cpuSwapped = 0;
    // Connected without a context object, the lambda runs on the thread that emits the signal. The
    // CPU figure below holds only while that is also the thread that moves the list.
    QMetaObject::Connection onFrame = QObject::connect(&ui.view(), &QQuickWindow::frameSwapped, [&] {
        swapped = clock.nsecsElapsed();
        cpuSwapped = threadCpuMs();
    });
    // The loop has no condition of its own: it ends at the bottom of the list or when a frame
    // fails to come.
    for (qreal y = list->property("contentY").toReal() + step;; y += step) {
        // Worked out anew for each step, because a list view may revise its content height and
        // origin as rows are created. With a height of 12000, a view of 700, origin 0 and a margin
        // of 80, the end is at 11380.
        const qreal maxY = list->property("contentHeight").toReal() - list->height() +
                           list->property("originY").toReal() + list->property("bottomMargin").toReal();
        const qreal target = std::min(y, maxY);
        // Cleared before the position changes, so a value of zero or more means that a frame has
        // been shown since this step began.
        swapped = -1;
        clock.start();
        cpuStart = threadCpuMs();
        list->setProperty("contentY", target);
        QElapsedTimer guard;
        guard.start();
        while (swapped < 0 && guard.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Two seconds without a frame end the pass; the figures gathered so far are still
        // returned.
        if (swapped < 0)
            break;
        ++out.count;
        out.longestMs = std::max(out.longestMs, double(swapped) / 1e6);
        out.longestCpuMs = std::max(out.longestCpuMs, cpuSwapped - cpuStart);
        if (target >= maxY)
            break;
    }
    // The lambda writes to locals of this function, so it must be disconnected before they go; a
    // later frame would write to dead variables.
    QObject::disconnect(onFrame);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    // Must come before the QGuiApplication, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int songs = app.arguments().value(1, QStringLiteral("200")).toInt();
    const QString coverFolder = app.arguments().value(2, QStringLiteral("/tmp/orvelle-bench-covers"));
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    // The steps run in this order and stop at the first failure. The media folder has to exist
    // before the link and the song are put into it, and linking the covers saves copying them.
    if (!makeCovers(coverFolder, songs) || !QDir().mkpath(media) ||
        !QFile::link(coverFolder, media + QStringLiteral("/covers")) ||
        !QFile::copy(QStringLiteral(ORVELLE_FIXTURES_DIR "/audio/melody_cbr.mp3"),
                     media + QStringLiteral("/song.mp3")) ||
        !writeSeed(dir.filePath(QStringLiteral("seed.json")), songs)) {
        std::fprintf(stderr, "could not make the library\n");
        return 1;
    }

    Server server;
    if (!server.start(dir.filePath(QStringLiteral("seed.json")), media)) {
        std::fprintf(stderr, "reference server did not start\n");
        return 1;
    }
    const QJsonObject login = server.login();
    const QString folder = dir.filePath(QStringLiteral("program"));
    UiApp::prepare(
        folder, server.baseUrl,
        UiApp::loginEntry(login[QStringLiteral("id")].toString(), login[QStringLiteral("token")].toString()));
    UiApp ui(folder);
    if (!ui.start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    ui.waitFrames(5);
    // Leaves start-up work time to finish, so that it falls into the first reading and not into
    // the memory added by the pass.
    QTest::qWait(1000);
    const double before = residentMiB();

    ui.router().go(QStringLiteral("/library/playlist/pl-covers"));
    QQuickItem *list = nullptr;
    // The list is looked up again on each round, and its first row only once a list was found. The
    // loop ends when both are there or after 12000 rounds.
    for (int i = 0; i < 12000 && !(list && ui.item(QStringLiteral("songTile0"))); ++i) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        list = ui.item(QStringLiteral("playlistList"));
    }
    if (!list) {
        std::fprintf(stderr, "the playlist did not load\n");
        return 1;
    }
    ui.settle(list);
    // Slow enough for the covers to arrive and be decoded while their rows are on screen.
    const Frames frames = scrollEndToEnd(ui, list, 24);
    // Gives late covers time to arrive, and images no longer needed time to be let go, before the
    // second reading.
    QTest::qWait(5000);
    ui.waitFrames(5);
    const double after = residentMiB();
    const QPair<int, int> shown = coversShown(list);

    std::printf("playlist of %d songs with %d distinct %d x %d covers, window %dx%d\n", songs, songs,
                coverSide, coverSide, ui.view().width(), ui.view().height());
    // The difference is what is still held at the end, not the peak during the scroll.
    std::printf("resident before %.0f MiB, after the pass %.0f MiB: %.0f MiB added\n", before, after,
                after - before);
    std::printf("scroll end to end: %d frames; longest frame %.1f ms wall, %.1f ms UI thread CPU\n",
                frames.count, frames.longestMs, frames.longestCpuMs);
    // Fewer decoded than counted means the second reading was taken with some covers still
    // missing.
    std::printf("covers in the rows on screen at the end: %d of %d decoded\n", shown.first, shown.second);
    return 0;
}
