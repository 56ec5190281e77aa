// Downloads a 1 GiB file from a local sender with HttpClient::download and with curl, and reports the
// throughput of both and how far the client's resident memory rose during its download.
//   bench_download [size-in-MiB] [rounds]
#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A minimal HTTP/1.1 sender on its own thread: every request gets the whole file with
// Content-Length, sent with sendfile(2), then the connection closes.
class FileSender {
public:
    // The address is zero-filled, so the port is 0 and bind lets the kernel pick a free one, which
    // getsockname then reads back for port(). listen comes before the thread starts, so a client
    // that connects before the first accept waits in the queue of 8 instead of being refused.
    explicit FileSender(const QString &path) {
        _fileFd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        struct stat st {};
        ::fstat(_fileFd, &st);
        _size = st.st_size;
        _listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(_listenFd, 8);
        socklen_t length = sizeof address;
        ::getsockname(_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }

    // The order matters: the flag is set first, then shutdown wakes a thread blocked in accept,
    // which returns an error and ends serve(). Both descriptors are closed only after the join,
    // since the thread uses them until then.
    ~FileSender() {
        _stop = true;
        ::shutdown(_listenFd, SHUT_RDWR);
        _thread.join();
        ::close(_listenFd);
        ::close(_fileFd);
    }

    [[nodiscard]] quint16 port() const { return _port; }

private:
    void serve() {
        while (!_stop) {
            const int fd = ::accept(_listenFd, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            // Reads up to the blank line that ends the request's headers. Method and path are not
            // looked at, so any path gets the same file. A read that gives 0 or an error also ends
            // the loop.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, size_t(n));
            }
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                std::to_string(_size) + "\r\nConnection: close\r\n\r\n";
            // If the header did not go out whole, the offset starts at the file's size, so the
            // loop below sends nothing and the connection is just closed.
            off_t offset = ::write(fd, head.data(), head.size()) == ssize_t(head.size()) ? 0 : _size;
            while (offset < _size) {
                // sendfile may send less than asked for and moves offset on by what it sent, so
                // the loop carries on from there; 0 or an error gives up on this connection.
                if (::sendfile(fd, _fileFd, &offset, size_t(_size - offset)) <= 0) {
                    break;
                }
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int _fileFd = -1;
    int _listenFd = -1;
    off_t _size = 0;
    quint16 _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Reads one number from the process's status file. The field includes its colon: for "VmRSS:" and
// a line holding 51200 kB, the name is cut off, the blanks trimmed and 51200 returned. An
// unreadable file or a missing field gives -1.
qint64 statusKiB(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// Polls the resident size while a download runs; the peak also catches what VmHWM would.
class RssSampler {
public:
    RssSampler()
        : _thread([this] {
            while (!_stop) {
                // Only this thread writes _max, so loading, comparing and storing in separate
                // steps loses no update; the atomic is there for max(), which is called from
                // another thread.
                _max = std::max(_max.load(), statusKiB("VmRSS:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }) {}
    ~RssSampler() {
        _stop = true;
        _thread.join();
    }
    [[nodiscard]] qint64 max() const { return _max; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<qint64> _max{0};
    // Declared last because members are initialised in this order: the thread starts running in
    // the initialiser list and reads _stop and _max at once.
    std::thread _thread;
};

// Resets the peak resident size so that VmHWM covers only what follows.
bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Run {
    double seconds = 0;
    double syncSeconds = 0; // curl only: flushing its file to disk afterwards, as the client does

    // Stays -1 for curl, whose memory belongs to another process.
    qint64 peakGrowthKiB = -1;
    bool ok = false;
};

// The strings are taken by value so that the coroutine's frame owns them across suspensions; the
// pointers belong to runClient, which stays in its event loop meanwhile. An HttpException leaves
// *ok false, and the loop is told to quit in that case as well.
QCoro::Task<> downloadOnce(orvelle::platform::HttpClient *client, QString url, QString target,
                           qint64 *maxRssKiB, bool *ok, QEventLoop *loop) {
    qint64 calls = 0;
    try {
        co_await client->download(url, target, [maxRssKiB, &calls](qint64, qint64) {
            // Reading /proc on each progress call would slow the download being timed, so only
            // calls 256, 512, 768 and so on take a sample.
            if (++calls % 256 == 0) {
                *maxRssKiB = std::max(*maxRssKiB, statusKiB("VmRSS:"));
            }
        });
        *ok = true;
    } catch (const orvelle::platform::HttpException &e) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(e.message()));
    }
    loop->quit();
}

Run runClient(orvelle::platform::HttpClient &client, const QString &url, const QString &target) {
    QFile::remove(target);
    Run run;
    const qint64 before = statusKiB("VmRSS:");
    const bool peakReset = resetPeak();
    // Starting from the size before the download keeps the growth from going below zero when the
    // other sources report less.
    qint64 maxRss = before;
    QEventLoop loop;
    QElapsedTimer timer;
    // The sampler is started before the timer, so creating its thread is not counted in the
    // download's time.
    RssSampler sampler;
    timer.start();
    const QCoro::Task<> task = downloadOnce(&client, url, target, &maxRss, &run.ok, &loop);
    // The coroutine runs at once, up to its first suspension. Had it already succeeded there, its
    // quit() would have come before exec() and been lost, and the loop would never end; hence the
    // check.
    if (!run.ok) {
        loop.exec();
    }
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    // Takes the highest of three readings: the progress samples, the 5 ms polling and the kernel's
    // own peak. That peak counts only if it was reset first, as it could otherwise date from an
    // earlier round; 0 stands in for it then.
    const qint64 peak = std::max({maxRss, sampler.max(), peakReset ? statusKiB("VmHWM:") : 0});
    run.peakGrowthKiB = peak - before;
    return run;
}

// The timer starts before the process does, so curl's start-up is part of its time. The -1
// switches off the 30-second default limit of waitForFinished, which a large file could exceed.
Run runCurl(const QString &url, const QString &target) {
    QFile::remove(target);
    Run run;
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), target, url});
    run.ok = curl.waitForFinished(-1) && curl.exitCode() == 0;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    // fsync works on the file and not on the descriptor that wrote it, so opening the finished
    // file again is enough to flush what curl left in the page cache.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY);
    ::fsync(fd);
    ::close(fd);
    // The timer has run on since the start, so the transfer is subtracted: 1.5 s in all after a
    // transfer of 1.2 s gives 0.3 s for the flush.
    run.syncSeconds = double(timer.nsecsElapsed()) / 1e9 - run.seconds;
    return run;
}

// Sorts its own copy, so the caller's rounds keep their order. With an even count it takes the
// upper of the two middle values: of four, the one at index 2. No values give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    // MiB to bytes: 1024 shifted by 20 is 1,073,741,824.
    const qint64 size = mib << 20;

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvelle-bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    {
        // Sparse: the sender reads zeros from the page cache, so the disk is not what is measured.
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(source));
            return 1;
        }
    }
    // The sender takes its Content-Length from the file when it is constructed, so the file must
    // already have its full size. It is declared after the directory and so is destroyed, and its
    // thread joined, before the directory is removed.
    FileSender sender(source);
    const QString url = QStringLiteral("http://127.0.0.1:%1/source.bin").arg(sender.port());
    orvelle::platform::HttpClient client;

    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> theirsSynced;
    qint64 worstGrowth = 0;
    for (int round = 0; round < rounds; ++round) {
        // Client and curl take turns within each round, so a slow drift in the machine's speed
        // reaches both.
        const Run mine = runClient(client, url, dir.filePath(QStringLiteral("client.bin")));
        const Run reference = runCurl(url, dir.filePath(QStringLiteral("curl.bin")));
        if (!mine.ok || !reference.ok ||
            QFileInfo(dir.filePath(QStringLiteral("client.bin"))).size() != size) {
            std::fprintf(stderr, "round %d failed\n", round);
            return 1;
        }
        // Bytes per second divided by 1,048,576: 1 GiB in 0.5 s is 2048 MiB/s.
        ours.push_back(double(size) / mine.seconds / (1 << 20));
        theirs.push_back(double(size) / reference.seconds / (1 << 20));
        theirsSynced.push_back(double(size) / (reference.seconds + reference.syncSeconds) / (1 << 20));
        worstGrowth = std::max(worstGrowth, mine.peakGrowthKiB);
        std::printf(
            "round %d: HttpClient %.0f MiB/s (%.2f s with fsync, peak RSS +%lld KiB); curl %.0f MiB/s "
            "(%.2f s, fsync after it %.2f s)\n",
            round, ours.back(), mine.seconds, static_cast<long long>(mine.peakGrowthKiB), theirs.back(),
            reference.seconds, reference.syncSeconds);
        QFile::remove(dir.filePath(QStringLiteral("client.bin")));
        QFile::remove(dir.filePath(QStringLiteral("curl.bin")));
    }
    std::printf(
        "size %lld MiB, %d rounds: HttpClient median %.0f MiB/s; curl median %.0f MiB/s (client at %.0f%%), "
        "curl+fsync median %.0f MiB/s (client at %.0f%%); peak RSS growth during a download at most %lld "
        "KiB\n",
        static_cast<long long>(mib), rounds, median(ours), median(theirs),
        100.0 * median(ours) / median(theirs), median(theirsSynced),
        100.0 * median(ours) / median(theirsSynced), static_cast<long long>(worstGrowth));
    return 0;
}
