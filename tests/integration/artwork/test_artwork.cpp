// The cover cache against the reference server: files, colours, memory, sharing and failures.
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_cubit.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/util/app_paths.h"
#include "await.h"
#include "platform/http/http_client.h"
#include "platform/palette/palette_extractor.h"
#include "reference_server_process.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace orvelle;
using orvelle::test::ReferenceServer;

namespace {

using orvelle::test::await;

// Compares red, green and blue one by one and ignores alpha. The limit is inclusive: with a
// tolerance of 8, a red of 100 matches 108 but not 109.
bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A file that cannot be opened reads as empty, just like a file without content.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Cover paths are this prefix, the album ID and the quality, as in "…/covers/album-blue/lq". The
// request counts take the prefix to cover all albums, or prefix and ID for one; the faults add a
// "*".
const QString coversPath = QStringLiteral("/api/images/covers/");

} // namespace

// Each test has its own support folder, HTTP client and repository, so it begins with nothing in
// memory or on disk; only the server and the login are shared. A cover is looked for in the
// repository's memory, then on disk, then on the server, and the tests tell these apart by the
// files present and the number of requests logged.
class TestArtwork : public QObject {
    Q_OBJECT

    ReferenceServer _server;
    // Fetched once by logging in directly; every client built later sends it as its own header.
    QString _token;
    std::unique_ptr<QTemporaryDir> _support;
    std::unique_ptr<platform::HttpClient> _http;
    std::unique_ptr<ArtworkApi> _api;
    std::unique_ptr<ArtworkRepository> _repository;

    // Builds the chain of client, API and repository anew. The old repository and API must go
    // first, because they refer to the client that is replaced here. The support folder is left
    // alone, so a second call within a test acts like a restart of the program: memory is empty,
    // files are still there. An empty address is allowed and stands for a server that was not set.
    void makeRepository(const QString &baseUrl) {
        _repository.reset();
        _api.reset();
        _http = std::make_unique<platform::HttpClient>();
        _http->setBaseUrl(baseUrl);
        const QByteArray header = "Bearer " + _token.toUtf8();
        // The header is captured by value, since the interceptor lives on in the client after this
        // function has returned.
        _http->addInterceptor([header](platform::HttpRequest &r) { r.setHeader("Authorization", header); });
        _api = std::make_unique<ArtworkApi>(*_http);
        _repository = std::make_unique<ArtworkRepository>(ArtworkRepository::Cache(), *_api);
    }

    // Runs the event loop until the repository has answered, so the tests can be written as plain
    // sequences.
    Result<ArtworkData> data(const QString &album, ArtQuality q) {
        return await(_repository->getArtworkData(album, q));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());
    }

    void init() {
        _server.clearFaults();
        _server.resetRequestLog();
        _support = std::make_unique<QTemporaryDir>();
        // Together with the closing slash, the paths contain a double slash, as in
        // "…//album_covers_lq/…"; nonAsciiAlbumId expects exactly that text.
        setAppSupportDirectory(_support->path() + QLatin1Char('/'));
        makeRepository(_server.baseUrl());
    }

    void cleanup() {
        // Users go before what they use, and the folder goes last, as the repository keeps its
        // files there.
        _repository.reset();
        _api.reset();
        _http.reset();
        _support.reset();
    }

    // Colours of every generated cover (JPEG, PNG, WebP); the second quality keeps the first's.
    void lowThenHighKeepsTheFirstColours_data() {
        QTest::addColumn<QString>("albumId");
        QTest::addColumn<QString>("hqFixture");
        QTest::addColumn<QString>("lqFixture");
        QTest::addColumn<QColor>("dominant");
        QTest::addColumn<QColor>("lightMuted");
        QTest::addColumn<int>("tolerance");
        for (const QJsonValue &v : ReferenceServer::fixtureManifest().value(u"covers").toArray()) {
            const QJsonObject c = v.toObject();
            // Covers that cannot be decoded have no colours to compare; undecodableCover deals
            // with that case.
            if (!c.value(u"decodable").toBool())
                continue;
            // The expected colours come from the fixture manifest, with a tolerance of 8 per
            // channel unless the manifest gives another.
            QTest::newRow(qPrintable(c.value(u"name").toString()))
                << c.value(u"album_id").toString() << c.value(u"hq").toString() << c.value(u"lq").toString()
                << QColor(c.value(u"dominant").toString()) << QColor(c.value(u"light_muted").toString())
                << c.value(u"tolerance").toInt(8);
        }
    }

    void lowThenHighKeepsTheFirstColours() {
        QFETCH(QString, albumId);
        QFETCH(QString, hqFixture);
        QFETCH(QString, lqFixture);
        QFETCH(QColor, dominant);
        QFETCH(QColor, lightMuted);
        QFETCH(int, tolerance);

        const Result<ArtworkData> lq = data(albumId, ArtQuality::lq);
        QVERIFY2(lq.isOk(), qPrintable(lq.isErr() ? lq.error().toString() : QString()));
        const ArtworkData first = lq.value();
        QCOMPARE(first.lqFile(), std::optional(ArtworkRepository::getAbsolutePath(albumId, ArtQuality::lq)));
        // Only the quality that was asked for is filled in; the other stays absent until its own
        // request.
        QVERIFY(!first.hqFile());
        // The file must hold the server's bytes unchanged, whatever their format, and not a
        // picture that was encoded again.
        QCOMPARE(readAll(*first.lqFile()), readAll(QDir(ReferenceServer::fixturesDir()).filePath(lqFixture)));
        QVERIFY2(near(first.dominantColor(), dominant, tolerance), qPrintable(first.dominantColor().name()));
        QVERIFY2(near(first.lightMutedColor(), lightMuted, tolerance),
                 qPrintable(first.lightMutedColor().name()));
        QCOMPARE(first.contrastColor(), ArtworkData::contrastFor(first.dominantColor()));

        const Result<ArtworkData> hq = data(albumId, ArtQuality::hq);
        QVERIFY(hq.isOk());
        const ArtworkData both = hq.value();
        QCOMPARE(both.hqFile(), std::optional(ArtworkRepository::getAbsolutePath(albumId, ArtQuality::hq)));
        // The second answer adds to the first: the low quality file is still known beside the high
        // quality one.
        QCOMPARE(both.lqFile(), first.lqFile());
        QCOMPARE(readAll(*both.hqFile()), readAll(QDir(ReferenceServer::fixturesDir()).filePath(hqFixture)));
        // Compared exactly, without tolerance: the colours are taken over from the first quality,
        // so they do not shift when the better cover arrives.
        QCOMPARE(both.dominantColor(), first.dominantColor());
        QCOMPARE(both.lightMutedColor(), first.lightMutedColor());
        QCOMPARE(both.contrastColor(), first.contrastColor());
        // One download for each quality, and none for the merged value.
        QCOMPARE(_server.requestCount(coversPath), 2);
    }

    void secondRequestIsAnsweredFromMemory() {
        const QString album = QStringLiteral("album-green");
        const Result<ArtworkData> first = data(album, ArtQuality::hq);
        QVERIFY(first.isOk());
        // Removed behind the program's back: the map still answers, without disk or network.
        QVERIFY(QFile::remove(*first.value().hqFile()));
        const Result<ArtworkData> second = data(album, ArtQuality::hq);
        QVERIFY(second.isOk());
        QVERIFY(second.value().isSameValue(first.value()));
        QCOMPARE(_server.requestCount(coversPath), 1);
        // The file is still missing, so the answer was not quietly backed by a new download.
        QVERIFY(!QFileInfo::exists(*first.value().hqFile()));

        // A file already on disk is not fetched again, also by a new repository (a new run).
        QVERIFY(data(QStringLiteral("album-blue"), ArtQuality::lq).isOk());
        // The new repository has nothing in memory, which leaves the disk as the only source
        // without a request.
        makeRepository(_server.baseUrl());
        QVERIFY(data(QStringLiteral("album-blue"), ArtQuality::lq).isOk());
        // Counts this album alone, as the request for the green one is in the same log.
        QCOMPARE(_server.requestCount(coversPath + QStringLiteral("album-blue")), 1);
    }

    void nonAsciiAlbumId() {
        const QString album = QStringLiteral("album-\u00fcn\u00efc\u00f8de");
        const Result<QString> file = await(_repository->getArtworkFile(album, ArtQuality::lq));
        QVERIFY2(file.isOk(), qPrintable(file.isErr() ? file.error().toString() : QString()));
        const QString key = ArtworkRepository::cacheKey(album);
        // The file lies two folders deep, named after the first two pairs of characters in the
        // key: a key "abcdef" would give "ab/cd/abcdef.jpg". The ID itself, with its non-ASCII
        // letters, does not appear in the path.
        QCOMPARE(file.value(), _support->path() + QStringLiteral("//album_covers_lq/") + key.left(2) +
                                   QLatin1Char('/') + key.mid(2, 2) + QLatin1Char('/') + key +
                                   QStringLiteral(".jpg"));
        QVERIFY(QFileInfo(file.value()).isFile());
        const QJsonArray log = _server.requestLog();
        // The login is not counted, because the log was reset after it.
        QCOMPARE(log.size(), 1);
        // The server is asked with the real album ID; the key is used for local files only.
        QCOMPARE(log.first().toObject().value(u"path").toString(),
                 coversPath + album + QStringLiteral("/lq"));
    }

    void concurrentRequestsShareOneDownload() {
        // Slow enough that every call below starts before the first answer arrives.
        _server.injectFault({{QStringLiteral("path"), coversPath + QLatin1Char('*')},
                             {QStringLiteral("delayMs"), 300},
                             {QStringLiteral("times"), 0}});
        const QString album = QStringLiteral("album-violet");
        // None of the four calls is waited for yet. Each runs up to its first wait as soon as it
        // is made, so all are under way together, including one that wants just the file.
        auto a = _repository->getArtworkData(album, ArtQuality::lq);
        auto b = _repository->getArtworkData(album, ArtQuality::lq);
        auto f = _repository->getArtworkFile(album, ArtQuality::lq);
        auto c = _repository->getArtworkData(album, ArtQuality::lq);
        const Result<ArtworkData> ra = await(std::move(a));
        const Result<ArtworkData> rb = await(std::move(b));
        const Result<QString> rf = await(std::move(f));
        const Result<ArtworkData> rc = await(std::move(c));
        QVERIFY(ra.isOk() && rb.isOk() && rc.isOk() && rf.isOk());
        // One request for four callers: the file request joins the download that the data requests
        // are waiting for.
        QCOMPARE(_server.requestCount(coversPath), 1);
        QCOMPARE(rf.value(), *ra.value().lqFile());
        // One palette for all of them: the waiters receive the first caller's value.
        QVERIFY(rb.value().isSameValue(ra.value()));
        QVERIFY(rc.value().isSameValue(ra.value()));
        // The ".part" file exists only while a cover is being written and must be gone once the
        // download is complete.
        QVERIFY(!QFileInfo::exists(rf.value() + QStringLiteral(".part")));
    }

    // An undecodable cover is an error like a missing one: the list image shows its error state,
    // the file is deleted and the next request downloads it again.
    void undecodableCover() {
        const QString album = QStringLiteral("album-broken");
        const QString path = ArtworkRepository::getAbsolutePath(album, ArtQuality::lq);
        const auto first = await(_repository->getArtworkData(album, ArtQuality::lq));
        // The download itself worked; the error comes from reading the picture, yet it has the
        // same prefix as a failed download.
        QVERIFY(first.isErr());
        QVERIFY2(first.error().toString().startsWith(QStringLiteral("Exception: Failed to get artwork: ")),
                 qPrintable(first.error().toString()));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(_server.requestCount(coversPath), 1);

        ArtworkCubit cubit(*_repository);
        await(cubit.loadImage(album));
        QCOMPARE(cubit.kind(), ArtworkState::Kind::Error);
        // The second request shows that neither the broken file nor the failure was kept as an
        // answer.
        QCOMPARE(_server.requestCount(coversPath), 2);
        QVERIFY(!QFileInfo::exists(path));

        // The other quality fails alike; nothing is kept for the album.
        QVERIFY(await(_repository->getArtworkData(album, ArtQuality::hq)).isErr());
        QVERIFY(!QFileInfo::exists(ArtworkRepository::getAbsolutePath(album, ArtQuality::hq)));
    }

    void failuresAnswerError_data() {
        QTest::addColumn<QString>("albumId");
        QTest::addColumn<QJsonObject>("fault"); // empty: none
        QTest::addColumn<QString>("setup");     // "", "no address", "folder", "full disk"
        QTest::addColumn<QString>("message");   // start of the error text
        // Until cleared, so that the list image's request meets it too.
        const QJsonObject any{{QStringLiteral("path"), coversPath + QLatin1Char('*')},
                              {QStringLiteral("times"), 0}};
        // Each call adds one key to a copy of the common fault, so the rows do not influence each
        // other.
        auto with = [any](const QString &key, const QJsonValue &v) {
            QJsonObject o = any;
            o.insert(key, v);
            return o;
        };
        const QString prefix = QStringLiteral("Exception: Failed to get artwork: ");
        QTest::newRow("album without cover") << "album-bare" << QJsonObject() << "" << prefix + "HTTP 404";
        QTest::newRow("unknown album") << "album-nope" << QJsonObject() << "" << prefix + "HTTP 404";
        QTest::newRow("server error")
            << "album-blue" << with(QStringLiteral("status"), 503) << "" << prefix + "HTTP 503";
        // The answer breaks off after 100 bytes, so a part of the cover may already have been
        // received when the failure shows.
        QTest::newRow("cut mid-body")
            << "album-blue" << with(QStringLiteral("truncateAfter"), 100) << "" << prefix;
        QTest::newRow("connection closed")
            << "album-blue" << with(QStringLiteral("close"), true) << "" << prefix;
        QTest::newRow("no server address") << "album-blue" << QJsonObject() << "no address" << prefix;
        QTest::newRow("folder in the way") << "album-blue" << QJsonObject() << "folder" << prefix;
        QTest::newRow("full disk") << "album-blue" << QJsonObject() << "full disk" << prefix;
    }

    void failuresAnswerError() {
        QFETCH(QString, albumId);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        if (!fault.isEmpty())
            _server.injectFault(fault);
        // The repository made by init() already has an address and has to be replaced as a whole.
        if (setup == QLatin1String("no address"))
            makeRepository(QString());
        const QString path = ArtworkRepository::getAbsolutePath(albumId, ArtQuality::lq);
        // Creates a folder with the very name of the cover file, so the finished file cannot take
        // that place.
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));

        // Kept outside the branch, because the old limit and signal handler are put back after
        // both requests.
        rlimit old{};
        auto oldHandler = SIG_DFL;
        if (setup == QLatin1String("full disk")) {
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            // Writing beyond the file size limit raises SIGXFSZ, which ends the process by
            // default. When it is ignored, the write fails with an error instead, much as on a
            // full disk.
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            // Only the soft limit is lowered. The hard limit stays, which lets the process raise
            // the soft one again without special rights.
            small.rlim_cur = 200; // below any cover's size
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const Result<ArtworkData> result = data(albumId, ArtQuality::lq);
        // The cubit makes a request of its own under the same conditions, so the error also has to
        // reach the state that the list image shows.
        ArtworkCubit cubit(*_repository);
        await(cubit.loadImage(albumId));
        // The limit is lifted before any result is checked: a failing check leaves the function at
        // once, and the tests after it would then run with files of at most 200 bytes.
        if (setup == QLatin1String("full disk")) {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }

        QVERIFY(result.isErr());
        QVERIFY2(result.error().toString().startsWith(message), qPrintable(result.error().toString()));
        QCOMPARE(cubit.kindName(), QStringLiteral("ArtworkError"));
        // A folder that was in the way must still be there, and in the other cases nothing may
        // have taken the cover's place.
        QCOMPARE(QFileInfo(path).isDir(), setup == QLatin1String("folder"));
        QVERIFY(!QFileInfo(path).isFile());
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));

        // Nothing was remembered: once the fault is gone the next request succeeds.
        if (!fault.isEmpty() || setup == QLatin1String("full disk")) {
            _server.clearFaults();
            QVERIFY(data(albumId, ArtQuality::lq).isOk());
        }
    }

    // A server out of reach is not asked again for a while: a queue moving on would otherwise try
    // at every song. The address then leads to the live server, so what is asked shows in its log.
    void unreachableServerIsNotAskedAgain_data() {
        QTest::addColumn<QString>("then"); // what happens between the failure and the next request
        QTest::addColumn<bool>("asked");   // whether the next request reaches the server
        QTest::addColumn<bool>("ok");
        QTest::newRow("at once") << "" << false << false;
        QTest::newRow("the server answered again") << "reachable" << true << true;
        QTest::newRow("the memory ran out") << "expired" << true << true;
        QTest::newRow("a cover on disk") << "on disk" << false << true;
    }

    void unreachableServerIsNotAskedAgain() {
        QFETCH(QString, then);
        QFETCH(bool, asked);
        QFETCH(bool, ok);
        // Listening on a port chosen by the system and closing it again gives a local port where
        // nobody answers, so that connecting is refused at once instead of running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        makeRepository(QStringLiteral("http://127.0.0.1:%1").arg(port));
        // 300 ms for the row that waits for the end of this time, and a minute for the others, so
        // that it cannot run out while they are running.
        _repository->setUnreachableMemory(
            std::chrono::milliseconds(then == QLatin1String("expired") ? 300 : 60000));

        const Result<QString> failed =
            await(_repository->getArtworkFile(QStringLiteral("album-blue"), ArtQuality::lq));
        QVERIFY(failed.isErr());
        const QString reason = failed.error().toString();
        QVERIFY2(reason.endsWith(QStringLiteral("Connection refused")), qPrintable(reason));

        // The same repository goes on with a live address. Changing the address does not clear its
        // memory of the failure, which the row "at once" relies on.
        _http->setBaseUrl(_server.baseUrl());
        // A different album from the one that failed: what is remembered concerns the server, not
        // a single cover.
        const QString album = QStringLiteral("album-green");
        if (then == QLatin1String("reachable"))
            _repository->serverReachable();
        // 400 ms is 100 more than the memory lasts in this row.
        if (then == QLatin1String("expired"))
            QTest::qWait(400);
        // Puts a cover where the cache would have stored it. Files on disk are still used while
        // the server counts as unreachable.
        if (then == QLatin1String("on disk")) {
            const QString path = ArtworkRepository::getAbsolutePath(album, ArtQuality::lq);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(path, "JPG"));
        }
        const Result<ArtworkData> next = data(album, ArtQuality::lq);
        QCOMPARE(next.isOk(), ok);
        // The refused request repeats the remembered error text, although the server could now be
        // reached.
        if (!ok)
            QCOMPARE(next.error().toString(), reason);
        QCOMPARE(_server.requestCount(coversPath), asked ? 1 : 0);
    }

    // A cover whose palette has no swatches falls back to the fixed colours.
    void fallbackColours() {
        const QString album = QStringLiteral("album-planted");
        const QString path = ArtworkRepository::getAbsolutePath(album, ArtQuality::hq);
        // The picture is planted at the cache path before the first request, so it is used without
        // asking the server.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::black);
        // Rows 0 to 31 become white and rows 32 to 63 stay black, which leaves no colour for a
        // swatch.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgb(255, 255, 255));
        QVERIFY(image.save(path, "PNG")); // the cache keeps any format under ".jpg"
        const Result<ArtworkData> result = data(album, ArtQuality::hq);
        QVERIFY(result.isOk());
        QCOMPARE(result.value().lightMutedColor(), QColor(0x9E, 0x9E, 0x9E));
        QCOMPARE(result.value().dominantColor(), QColor(0x21, 0x21, 0x21));
        // The contrast colour follows from the fallback too: on the dark 0x212121 it is white.
        QCOMPARE(result.value().contrastColor(), QColor(Qt::white));
        QCOMPARE(_server.requestCount(coversPath), 0);
    }

    void cubitShowsTheLowQualityCover() {
        QObject owner;
        QPointer<ArtworkCubit> cubit = _repository->createCubit(&owner);
        QCOMPARE(cubit->kindName(), QStringLiteral("ArtworkInitial"));
        QStringList kinds;
        // Records each change of state, so a call that changes nothing can be recognised by the
        // list keeping its length.
        connect(cubit, &ArtworkCubit::stateChanged, this, [&] { kinds << cubit->kindName(); });

        await(cubit->loadImage(QStringLiteral("album-blue")));
        QCOMPARE(kinds, QStringList({QStringLiteral("ArtworkLoading"), QStringLiteral("ArtworkVisible")}));
        const QString lq = ArtworkRepository::getAbsolutePath(QStringLiteral("album-blue"), ArtQuality::lq);
        QCOMPARE(cubit->file(), lq);
        QCOMPARE(cubit->fileUrl(), QUrl::fromLocalFile(lq));

        // Already shown: nothing is emitted.
        await(cubit->loadImage(QStringLiteral("album-blue")));
        // Still the two entries of the first load; the same album does not flash through Loading
        // again.
        QCOMPARE(kinds.size(), 2);

        // Another album goes through loading again.
        await(cubit->loadImage(QStringLiteral("album-green")));
        // Two more entries, Loading and Visible, on top of the first two.
        QCOMPARE(kinds.size(), 4);
        QCOMPARE(cubit->file(),
                 ArtworkRepository::getAbsolutePath(QStringLiteral("album-green"), ArtQuality::lq));

        // A slow answer for an earlier album never replaces the newest one.
        _server.injectFault({{QStringLiteral("path"), coversPath + QStringLiteral("album-violet/*")},
                             {QStringLiteral("delayMs"), 300}});
        // The violet cover is delayed by 300 ms while the blue one is already in memory, so the
        // call made first finishes last.
        auto slow = cubit->loadImage(QStringLiteral("album-violet"));
        auto fast = cubit->loadImage(QStringLiteral("album-blue"));
        // Both tasks are waited for before the file is checked; otherwise the late violet answer
        // would come after the check and go unnoticed.
        await(std::move(slow));
        await(std::move(fast));
        QCOMPARE(cubit->file(), lq);

        // Owned by the item that shows it.
        QCOMPARE(cubit->parent(), &owner);
    }

    void cubitGoesWithItsOwner() {
        auto *owner = new QObject;
        // A QPointer becomes null when its object is deleted, so it shows below that the cubit
        // went with its owner.
        QPointer<ArtworkCubit> cubit = _repository->createCubit(owner);
        _server.injectFault(
            {{QStringLiteral("path"), coversPath + QLatin1Char('*')}, {QStringLiteral("delayMs"), 200}});
        auto pending = cubit->loadImage(QStringLiteral("album-green"));
        delete owner; // the page closes while the cover is still on its way
        QVERIFY(cubit.isNull());
        // The task outlives its cubit and must still come to an end without touching it.
        await(std::move(pending));
        // The repository still finished the work and kept it.
        QVERIFY(data(QStringLiteral("album-green"), ArtQuality::lq).isOk());
        // The one request is the one started by the deleted cubit; the call above was answered
        // from what the repository had kept.
        QCOMPARE(_server.requestCount(coversPath), 1);
    }
};

// QImage and QColor work without a GUI application, so an event loop for network and timers is
// enough here as well.
QTEST_GUILESS_MAIN(TestArtwork)
#include "test_artwork.moc"
