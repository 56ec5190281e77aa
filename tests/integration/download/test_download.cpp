// Song downloads against the reference server: states, files on disk, faults and bad names.
#include "app/model/remote_file.h"
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/util/app_paths.h"
#include "integration/download/download_failure.h"
#include "platform/http/http_client.h"
#include "platform/metadata/metadata_reader.h"
#include "reference_server_process.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace orvelle;
using orvelle::test::failureOf;
using orvelle::test::ReferenceServer;

namespace {

// Sets only the id and the format and leaves the rest of RemoteFile at its defaults. These two
// make up the local file name, so a test needs nothing else to say which song it means.
RemoteFile remoteFile(const QString &id, const QString &format) {
    RemoteFile f;
    f.id = id;
    f.format = format;
    return f;
}

// A fixture that cannot be opened comes back as an empty array, just like an empty file. The path
// is relative to the reference server's fixtures folder, so the expected bytes are the ones the
// server has.
QByteArray fixtureBytes(const QString &relative) {
    QFile f(QDir(ReferenceServer::fixturesDir()).filePath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every state a cubit emits, in order.
struct StateLog {
    // The lambda keeps a pointer to this log and is disconnected only when the cubit is destroyed.
    // A log must therefore not be copied or moved, and its cubit must not emit after the log has
    // gone out of scope.
    explicit StateLog(DownloadCubit &cubit) {
        QObject::connect(&cubit, &DownloadCubit::stateChanged, &cubit,
                         [this, &cubit] { states.append(cubit.state()); });
    }
    // Reduces the recorded states to their names, so a test can compare a whole sequence at once.
    // The list is empty as long as nothing was emitted; the state the cubit had before the log was
    // attached is not in it.
    [[nodiscard]] QStringList kinds() const {
        QStringList out;
        for (const auto &s : states)
            out << stateName(*s);
        return out;
    }
    // Shared pointers keep the earlier states alive after the cubit has moved on, so a test can
    // cast them to their concrete type and read progress or file id once the download is over.
    QList<std::shared_ptr<const DownloadState>> states;
};

} // namespace

// Drives the download cubit through a real HTTP client against one reference server that runs for
// the whole class. Everything on the client's side, including the support directory, is built anew
// for each test and each data row. A test usually waits for a download or a deletion to finish,
// then checks three things against each other: the cubit's state, the entries of the download
// folder and, where it matters, the requests the server saw.
class TestDownload : public QObject {
    Q_OBJECT

    ReferenceServer _server;
    // Obtained once in initTestCase and then sent by the client of each test, so no test logs in
    // by itself.
    QString _token;
    // From here down each object is built from a reference to the one before it: the API takes the
    // client, the repository the API, the cubit the repository. They are created in this order and
    // released in the reverse one.
    std::unique_ptr<QTemporaryDir> _support;
    std::unique_ptr<platform::HttpClient> _http;
    std::unique_ptr<DownloadApi> _api;
    std::unique_ptr<DownloadRepository> _repository;
    std::unique_ptr<DownloadCubit> _cubit;

    // Runs the event loop until the task has ended, so the checks that follow see the final state.
    // Failures are not returned: a test reads them from the cubit.
    void download(const RemoteFile &file) { QCoro::waitFor(_cubit->downloadAndPrepareFile(file)); }
    void remove(const RemoteFile &file) { QCoro::waitFor(_cubit->deleteFile(file)); }
    // Lists files and folders alike, so a leftover such as `file-wav.wav.part` would show up. A
    // folder that does not exist gives an empty list too, which means an empty result covers both
    // "never created" and "cleaned up".
    [[nodiscard]] QStringList downloadDirEntries() const {
        return QDir(RemoteFile::getDownloadDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    // Starting the server and logging in happen once for all tests. When a check fails here, Qt
    // Test runs none of the test functions.
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());
    }

    // The server outlives the single test, so its faults and its request log are cleared first.
    // Otherwise a fault injected without an end would hit the next test, and the request counts
    // would include earlier downloads.
    void init() {
        _server.clearFaults();
        _server.resetRequestLog();
        _support = std::make_unique<QTemporaryDir>();
        setAppSupportDirectory(_support->path() + QLatin1Char('/'));
        _http = std::make_unique<platform::HttpClient>();
        _http->setBaseUrl(_server.baseUrl());
        platform::HttpLimits limits;
        // The dripping row sends one byte every 200 ms, about five in this window. Bytes keep
        // coming, so it is the transfer rate that has to end the download, and a window of one
        // second makes that happen soon.
        limits.downloadRateWindowMs = 1000;
        _http->setLimits(limits);
        const QByteArray header = "Bearer " + _token.toUtf8();
        // The header is captured by value because the interceptor is used long after init() has
        // returned.
        _http->addInterceptor([header](platform::HttpRequest &r) { r.setHeader("Authorization", header); });
        _api = std::make_unique<DownloadApi>(*_http);
        _repository = std::make_unique<DownloadRepository>(*_api);
        _cubit = std::make_unique<DownloadCubit>(*_repository);
    }

    // Releases the objects in the reverse order of their creation, since each one refers to the
    // one released after it. The temporary directory goes last and takes the downloaded files with
    // it.
    void cleanup() {
        _cubit.reset();
        _repository.reset();
        _api.reset();
        _http.reset();
        _support.reset();
    }

    void localLayout() {
        // The capital letter in the format shows that the file name takes the format over as it
        // is, without lower-casing it.
        const RemoteFile f = remoteFile(QStringLiteral("abc"), QStringLiteral("Mp3"));
        QCOMPARE(f.fileName(), QStringLiteral("abc.Mp3"));
        // The support directory was set with a slash at its end and the download folder is
        // appended with another one, hence the two slashes. The comparison is on the plain text,
        // so cleaning the path would break it.
        QCOMPARE(RemoteFile::getDownloadDirectory(), _support->path() + QStringLiteral("//downloaded"));
        QCOMPARE(f.localPath(), _support->path() + QStringLiteral("//downloaded/abc.Mp3"));
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadInitial"));
    }

    void knownLengthRisesToOne() {
        const RemoteFile file = remoteFile(QStringLiteral("file-wav"), QStringLiteral("wav"));
        StateLog log(*_cubit);
        download(file);

        // Three is the least possible: the first loading state without progress, at least one with
        // progress, and the loaded state.
        QVERIFY(log.states.size() >= 3);
        QCOMPARE(log.kinds().first(), QStringLiteral("DownloadLoading"));
        QCOMPARE(log.kinds().last(), QStringLiteral("DownloadLoaded"));
        const auto *first = dynamic_cast<const DownloadLoading *>(log.states.first().get());
        QVERIFY(first && !first->progress());
        double previous = 0;
        // Leaves out the first state, which has no progress yet, and the last one, which is not a
        // loading state. With five states it checks the indexes 1, 2 and 3.
        for (int i = 1; i + 1 < log.states.size(); ++i) {
            const auto *loading = dynamic_cast<const DownloadLoading *>(log.states[i].get());
            QVERIFY(loading && loading->progress());
            QCOMPARE(loading->fileId(), file.id);
            // Strictly greater, so a repeated value fails, and as `previous` starts at 0 a
            // reported progress of 0 fails as well.
            QVERIFY(*loading->progress() > previous);
            previous = *loading->progress();
        }
        // After the loop `previous` holds the last reported progress, so full progress has to be
        // announced before the loaded state comes.
        QCOMPARE(previous, 1.0);
        QCOMPARE(static_cast<const DownloadLoaded &>(*log.states.last()).fileId(), file.id);
        QCOMPARE(_cubit->fileId(), file.id);

        QVERIFY(file.isDownloaded());
        QCOMPARE(downloadDirEntries(), QStringList{QStringLiteral("file-wav.wav")});
        QCOMPARE(fixtureBytes(QStringLiteral("audio/melody.wav")), [&] {
            QFile f(file.localPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
        const auto duration = file.getDuration();
        // The duration is read from the downloaded file and may be off by 50 ms: 1450 to 1550 ms
        // pass.
        QVERIFY(duration && std::abs(duration->count() - 1500) <= 50);
    }

    // Without a length (chunked, or compressed) there is nothing to report but start and end.
    void unknownLengthGivesTwoStates_data() {
        QTest::addColumn<QString>("transfer");
        QTest::newRow("chunked") << "chunked";
        QTest::newRow("gzip") << "gzip";
    }

    void unknownLengthGivesTwoStates() {
        QFETCH(QString, transfer);
        // The asterisk lets the rule match a download of any file id; `transfer` is the only thing
        // that differs between the rows.
        _server.injectFault({{QStringLiteral("path"), QStringLiteral("/api/songs/download/*")},
                             {QStringLiteral("transfer"), transfer}});
        const RemoteFile file = remoteFile(QStringLiteral("file-flac"), QStringLiteral("flac"));
        StateLog log(*_cubit);
        download(file);
        QCOMPARE(log.kinds(),
                 QStringList({QStringLiteral("DownloadLoading"), QStringLiteral("DownloadLoaded")}));
        // The comparison of the kinds above has already settled the type of the first state, so a
        // static cast is enough.
        QVERIFY(!static_cast<const DownloadLoading &>(*log.states.first()).progress());
        QVERIFY(_cubit->progressValue().isNull());
        QFile f(file.localPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Both rows expect the same bytes: with gzip the file has to hold the unpacked song, not
        // what went over the wire.
        QCOMPARE(f.readAll(), fixtureBytes(QStringLiteral("audio/melody.flac")));
    }

    void failuresLeaveNothing_data() {
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QJsonObject>("fault"); // empty: none
        // Until cleared: Qt quietly re-sends a request whose reused connection closes early, and the
        // second attempt must meet the fault too.
        const QJsonObject any{{QStringLiteral("path"), QStringLiteral("/api/songs/download/*")},
                              {QStringLiteral("times"), 0}};
        // Copies the common rule for each call, so a key added for one row does not show up in
        // another. Rows that need more than one key add the rest to the copy they get back.
        auto with = [any](const QString &key, const QJsonValue &v) {
            QJsonObject o = any;
            o.insert(key, v);
            return o;
        };
        // This row and the next need no fault, as the server itself fails these ids. They also
        // skip the second attempt in the test, which could not succeed for them.
        QTest::newRow("unknown file") << "file-nope" << QJsonObject();
        QTest::newRow("file missing on server") << "file-missing" << QJsonObject();
        QTest::newRow("server error") << "file-wav" << with(QStringLiteral("status"), 500);
        // The cut comes after 100000 bytes, so part of the song has already arrived when the
        // transfer fails and has to be removed again.
        QTest::newRow("cut mid-body") << "file-wav" << with(QStringLiteral("truncateAfter"), 100000);
        QTest::newRow("cut, chunked") << "file-wav" << [&] {
            QJsonObject o = with(QStringLiteral("truncateAfter"), 50000);
            o.insert(QStringLiteral("transfer"), QStringLiteral("chunked"));
            return o;
        }();
        QTest::newRow("connection closed") << "file-wav" << with(QStringLiteral("close"), true);
        QTest::newRow("dripping") << "file-wav" << [&] {
            QJsonObject o = with(QStringLiteral("dripBytes"), 1);
            o.insert(QStringLiteral("dripEveryMs"), 200);
            return o;
        }();
        // The status is 200 here and in the next row, so only the answer's content or its type can
        // tell the client that this is no song.
        QTest::newRow("web page") << "file-wav" << [&] {
            QJsonObject o = with(QStringLiteral("status"), 200);
            o.insert(QStringLiteral("body"), QStringLiteral("<html><body>Sign in</body></html>"));
            o.insert(QStringLiteral("contentType"), QStringLiteral("text/html"));
            return o;
        }();
        QTest::newRow("JSON answer") << "file-wav" << [&] {
            QJsonObject o = with(QStringLiteral("status"), 200);
            o.insert(QStringLiteral("body"), QJsonObject{{QStringLiteral("error"), QStringLiteral("quota")}});
            return o;
        }();
    }

    // What the download's failure says when the server answered 200 with something else than audio.
    void nonAudioIsRefused_data() {
        QTest::addColumn<QJsonValue>("body");
        QTest::newRow("web page") << QJsonValue(QStringLiteral("<!DOCTYPE html><html></html>"));
        QTest::newRow("JSON") << QJsonValue(QJsonObject{{QStringLiteral("message"), QStringLiteral("no")}});
        QTest::newRow("empty") << QJsonValue(QString());
    }

    // Calls the API directly, without the repository and the cubit, because the text of the
    // failure is what counts here. The test therefore creates the download folder itself.
    void nonAudioIsRefused() {
        QFETCH(QJsonValue, body);
        _server.injectFault({{QStringLiteral("path"), QStringLiteral("/api/songs/download/file-mp3-cbr")},
                             {QStringLiteral("status"), 200},
                             {QStringLiteral("body"), body}});
        const RemoteFile file = remoteFile(QStringLiteral("file-mp3-cbr"), QStringLiteral("mp3"));
        QVERIFY(QDir().mkpath(RemoteFile::getDownloadDirectory()));
        QCOMPARE(QCoro::waitFor(failureOf(*_api, file)), QStringLiteral("The server did not send audio"));
        QCOMPARE(downloadDirEntries(), QStringList());
    }

    // Each row has to end the same way: an error state, no file id in the cubit and an empty
    // download folder.
    void failuresLeaveNothing() {
        QFETCH(QString, fileId);
        QFETCH(QJsonObject, fault);
        // Qt 6.4 finishes a chunked answer as complete when the connection's close is read with the
        // last bytes (its channel takes a close while reading a body as the end of a body without a
        // length), so whether this cut is seen depends on timing. Nothing in the reply tells the two
        // apart; the row stays to show the case.
        if (fault.value(QStringLiteral("transfer")).toString() == QStringLiteral("chunked"))
            QSKIP("Qt 6.4 cannot tell a chunked answer cut between chunks from a complete one");
        if (!fault.isEmpty())
            _server.injectFault(fault);
        const RemoteFile file = remoteFile(fileId, QStringLiteral("wav"));
        StateLog log(*_cubit);
        download(file);
        QCOMPARE(log.kinds().first(), QStringLiteral("DownloadLoading"));
        QCOMPARE(log.kinds().last(), QStringLiteral("DownloadError"));
        QCOMPARE(_cubit->fileId(), QString());
        QVERIFY(!file.isDownloaded());
        QCOMPARE(downloadDirEntries(), QStringList());

        // A new attempt starts from scratch and succeeds once the fault is gone.
        if (!fault.isEmpty()) {
            // The second attempt uses the same cubit and the same file, so neither an error state
            // nor anything left behind by the failed attempt may stand in its way.
            _server.clearFaults();
            download(file);
            QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadLoaded"));
            QVERIFY(file.isDownloaded());
        }
    }

    void folderInTheWay() {
        const RemoteFile file = remoteFile(QStringLiteral("file-wav"), QStringLiteral("wav"));
        // Puts a folder where the song file should go. The inner folder gives it content, which
        // shows that neither the download nor the deletion clears it away.
        QVERIFY(QDir().mkpath(file.localPath() + QStringLiteral("/inner")));
        download(file);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadError"));
        QVERIFY(!file.isDownloaded());
        QVERIFY(QFileInfo(file.localPath() + QStringLiteral("/inner")).isDir()); // left alone
        QVERIFY(!QFileInfo::exists(file.localPath() + QStringLiteral(".part")));
        // Deleting a folder in the song's place is an error, unlike deleting a file that is not
        // there, which succeeds (see deleting).
        remove(file);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadError"));
        QVERIFY(QFileInfo(file.localPath()).isDir());

        // The download folder itself blocked by a file.
        const RemoteFile other = remoteFile(QStringLiteral("file-flac"), QStringLiteral("flac"));
        // The folder has to go first, since a file cannot be created under the name of an existing
        // folder.
        QVERIFY(QDir(RemoteFile::getDownloadDirectory()).removeRecursively());
        QFile blocker(RemoteFile::getDownloadDirectory());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        download(other);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadError"));
        // No request at all: the blocked folder is noticed before the server is asked.
        QCOMPARE(_server.requestCount(QStringLiteral("/api/songs/download/file-flac")), 0);
    }

    // A full disk: writes past a file size limit fail with EFBIG instead of killing the process.
    void fullDisk() {
        const RemoteFile file = remoteFile(QStringLiteral("file-wav"), QStringLiteral("wav"));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // 64 KiB is 65536 bytes, less than the 100000 after which another test cuts this same
        // song, so the limit is hit in the middle of the file. Only the soft limit changes,
        // because a lowered hard limit could not be raised again without privileges.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        download(file);
        // The limit and the signal handler belong to the whole process. They are restored before
        // the first check, since a failing check returns from the function at once and would leave
        // them in place for the later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadError"));
        QVERIFY(!file.isDownloaded());
        QCOMPARE(downloadDirEntries(), QStringList());
    }

    void staleTemporaryFileIsReplaced() {
        const RemoteFile file = remoteFile(QStringLiteral("file-ogg"), QStringLiteral("ogg"));
        QVERIFY(QDir().mkpath(RemoteFile::getDownloadDirectory()));
        QFile stale(file.localPath() + QStringLiteral(".part"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(500000, 'x')); // longer than the real file
        stale.close();
        QVERIFY(!file.isDownloaded()); // a temporary file never counts as downloaded
        download(file);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadLoaded"));
        // Only the song is listed, so the temporary file is gone. The comparison of the bytes
        // below also shows that none of the longer old content is left at the end.
        QCOMPARE(downloadDirEntries(), QStringList{QStringLiteral("file-ogg.ogg")});
        QFile f(file.localPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fixtureBytes(QStringLiteral("audio/melody.ogg")));
    }

    void formatIsTheExtensionVerbatimAndIdsAreShared() {
        const RemoteFile upper =
            RemoteFile::fromJson({{QStringLiteral("ID"), QStringLiteral("file-upper-format")},
                                  {QStringLiteral("Format"), QStringLiteral("FLAC")}});
        download(upper);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadLoaded"));
        QCOMPARE(downloadDirEntries(), QStringList{QStringLiteral("file-upper-format.FLAC")});
        // The same id with a lower-case format is another file name, so it does not count as
        // downloaded. This relies on a file system that tells upper and lower case apart.
        QVERIFY(!remoteFile(upper.id, QStringLiteral("flac")).isDownloaded());
        const auto duration = upper.getDuration();
        QVERIFY(duration && std::abs(duration->count() - 2000) <= 50);

        // Two songs whose first files share an id share one local file.
        const RemoteFile a = remoteFile(QStringLiteral("file-shared"), QStringLiteral("mp3"));
        const RemoteFile b = remoteFile(QStringLiteral("file-shared"), QStringLiteral("mp3"));
        QVERIFY(!b.isDownloaded());
        download(a);
        // `b` was never downloaded through its own object: the answer comes from the file on disk,
        // which both share. Deleting through one therefore takes the file from the other as well.
        QVERIFY(b.isDownloaded());
        remove(b);
        QVERIFY(!a.isDownloaded());
    }

    void deleting() {
        const RemoteFile file = remoteFile(QStringLiteral("file-m4a"), QStringLiteral("m4a"));
        StateLog log(*_cubit);
        remove(file); // never downloaded
        // Deleting a file that is not there counts as done and gives exactly one state, with no
        // loading state before it.
        QCOMPARE(log.kinds(), QStringList{QStringLiteral("DownloadDeleted")});
        QCOMPARE(static_cast<const DownloadDeleted &>(*log.states.last()).fileId(), file.id);

        download(file);
        QVERIFY(file.isDownloaded());
        remove(file);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadDeleted"));
        QCOMPARE(_cubit->fileId(), file.id);
        QVERIFY(!file.isDownloaded());
        // Without a file the duration is an exception, not an empty value.
        QVERIFY_THROWS_EXCEPTION(platform::MetadataException, (void)file.getDuration());
    }

    // Names that are not one file-name component never reach the network or the disk.
    void unsafeNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("format");
        QTest::newRow("parent") << "../escape"
                                << "mp3";
        QTest::newRow("slash in format") << "x"
                                         << "mp3/../../y";
        // The name is id, dot, format. Two empty parts give `.`, the folder itself, while a single
        // dot on either side gives `..`, its parent, as in the two rows that follow.
        QTest::newRow("dot") << ""
                             << "";
        QTest::newRow("dot dot") << "."
                                 << "";
        QTest::newRow("dot dot, other side") << ""
                                             << ".";
        QTest::newRow("nul") << QStringLiteral("a%1b").arg(QChar(0)) << "mp3";
    }

    void unsafeNames() {
        QFETCH(QString, id);
        QFETCH(QString, format);
        const RemoteFile file = remoteFile(id, format);
        QVERIFY(!file.hasSafeFileName());

        // Something already at the place the name points to must stay untouched.
        const QString target = QDir::cleanPath(file.localPath());
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QFile existing(target);
        // Plants a file only where that is possible: not under a name with a NUL character, and
        // not where the target is an existing folder, as for `..`, which leads to the support
        // directory.
        const bool planted =
            !target.contains(QChar(0)) && !QFileInfo(target).isDir() && existing.open(QIODevice::WriteOnly);
        if (planted) {
            existing.write("keep");
            existing.close();
        }

        download(file);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadError"));
        QCOMPARE(_server.requestCount(QStringLiteral("/api/songs/download")), 0);
        QVERIFY(!file.isDownloaded());
        remove(file);
        // Deleting under such a name reports success but must not touch the planted file, which is
        // checked next.
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadDeleted"));
        if (planted) {
            QVERIFY(QFileInfo::exists(target));
            // Four bytes is the length of the planted "keep".
            QCOMPARE(QFileInfo(target).size(), 4);
        }
        QCOMPARE(downloadDirEntries(), QStringList()); // nothing under a cut-short name either
        QVERIFY_THROWS_EXCEPTION(platform::MetadataException, (void)file.getDuration());
    }

    // Ids with reserved characters are sent as one path segment.
    void reservedCharactersStayInTheSegment() {
        // Sent unescaped, `?` would start the query and `#` the fragment. The server would then be
        // asked for `file-wav`, which exists, and the download would succeed.
        const RemoteFile file = remoteFile(QStringLiteral("file-wav?x=1#y"), QStringLiteral("wav"));
        download(file);
        QCOMPARE(_cubit->kindName(), QStringLiteral("DownloadError")); // the server knows no such id
        const QJsonArray log = _server.requestLog();
        QVERIFY(!log.isEmpty());
        // The server has to see the whole id, including both reserved characters, as the last part
        // of the path.
        QCOMPARE(log.last().toObject().value(u"path").toString(),
                 QStringLiteral("/api/songs/download/file-wav?x=1#y"));
        QVERIFY(!file.isDownloaded());
    }
};

// Needs no display: the tests only use the event loop, the network and the disk.
QTEST_GUILESS_MAIN(TestDownload)
#include "test_download.moc"
