/*
 * Runs HttpClient against HTTP servers started by the tests and checks both ends: what the caller
 * gets back and what the server received. A test sets canned answers and interceptors, then runs
 * the client's coroutine to its end through wait(), or through failureOf() when it wants the
 * HttpException as plain data. init() and cleanup() give each data row a new server and client, so
 * recorded requests start from none, while the temporary folder lives as long as the test object.
 * Timing, size and cancellation cases start a reference server of their own and inject a delay,
 * drip or padding for one path.
 */
#include "platform/http/http_client.h"
#include "support/reference_server_process.h"
#include "support/test_http_server.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using orvelle::platform::HttpClient;
using orvelle::platform::HttpException;
using orvelle::platform::HttpRequest;
using orvelle::platform::HttpResponse;
using orvelle::test::CannedAnswer;
using orvelle::test::TestHttpServer;

namespace {

// Turns the end of a task, good or bad, into plain variables, so no exception leaves the
// coroutine. The task is taken by value and so lives in the coroutine's frame, while the pointers
// belong to the caller and must stay valid until done is set. T cannot be void, because the result
// goes into an optional.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *done,
                      QEventLoop *loop) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    // Quitting a loop that is not running has no effect, which is why done is set as well: a task
    // that ends without suspending gets here before the caller has entered its loop.
    loop->quit();
}

// QCoro::waitFor never returns when the task throws; this one rethrows.
template <typename T> T wait(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    // A QCoro task starts running when it is called, so capture may already be finished when this
    // line returns. The variables it writes to are declared above it and therefore outlive the
    // runner.
    const QCoro::Task<> runner = capture(std::move(task), &value, &error, &done, &loop);
    // Entering the loop after the task has ended would hang, since its quit() has already been
    // spent.
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    // With no error the value was emplaced, so the optional is filled here. Moving it out avoids a
    // copy of the body.
    return std::move(*value);
}

// A copy of what the exception carried, so a test can compare it after the handler has ended. The
// status is empty when no usable answer arrived, as with a refused connection, and json is empty
// when the body is not JSON.
struct Failure {
    QString message;
    std::optional<int> status;
    QByteArray body;
    std::optional<QJsonValue> json;
};

// Runs the task to its end and returns the failure it ended with; fails the test when it succeeded.
template <typename T> std::optional<Failure> failureOf(QCoro::Task<T> task) {
    try {
        // The result is dropped, as only the failure matters here. An exception of another type is
        // not caught below and passes on to the test.
        wait(std::move(task));
    } catch (const HttpException &e) {
        return Failure{e.message(), e.status(), e.body(), e.jsonBody()};
    }
    // Success is reported to the caller as an empty optional: most tests then stop at
    // QVERIFY(failure), while the timing and limit tests expect it for their succeeding rows.
    return std::nullopt;
}

// The fixed seed gives the same bytes in every run. The buffer is filled in 32-bit words, so the
// size must be a multiple of 4: with 10, two words cover 8 bytes and the last 2 would stay
// uninitialized.
QByteArray randomBytes(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

// A file that cannot be opened gives a marker instead of nothing, so a missing file cannot pass
// for the expected empty one in the zero-byte download.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Records the progress calls in order. It has to be handed over with std::ref, since a copied
// callable would collect the calls in the copy and leave the test's list empty.
struct Progress {
    QList<QPair<qint64, qint64>> calls;
    void operator()(qint64 received, qint64 total) { calls.append({received, total}); }
};

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. The server has to
    // listen before its address is read for the client.
    void init() {
        _server = std::make_unique<TestHttpServer>();
        QVERIFY(_server->listen());
        _client = std::make_unique<HttpClient>();
        _client->setBaseUrl(_server->baseUrl());
        QVERIFY(_dir.isValid());
    }

    // The client goes first, so it never outlives the server it may still hold connections to.
    void cleanup() {
        _client.reset();
        _server.reset();
    }

    // An expected value that starts with "!" stands for a failure, and the text after it is the
    // message. The other rows give the joined address: exactly one slash between base and path,
    // however many the two bring along.
    void joinsAddresses_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "http://h:8080"
                               << "songs"
                               << "http://h:8080/songs";
        QTest::newRow("both slashes") << "http://h:8080/"
                                      << "/songs"
                                      << "http://h:8080/songs";
        QTest::newRow("base slash") << "http://h/api/"
                                    << "songs/1"
                                    << "http://h/api/songs/1";
        QTest::newRow("path slash") << "http://h/api"
                                    << "/songs/1"
                                    << "http://h/api/songs/1";
        QTest::newRow("many slashes") << "http://h/api//"
                                      << "//songs"
                                      << "http://h/api/songs";
        QTest::newRow("empty path") << "https://h/api"
                                    << ""
                                    << "https://h/api";
        QTest::newRow("query in path") << "http://h"
                                       << "search?q=x"
                                       << "http://h/search?q=x";
        // A path that is a full address replaces the base, and so it also works in the next row,
        // where no base is set.
        QTest::newRow("absolute path") << "http://h"
                                       << "https://cdn.example/c.jpg"
                                       << "https://cdn.example/c.jpg";
        QTest::newRow("absolute, no base") << ""
                                           << "http://other:81/c.jpg"
                                           << "http://other:81/c.jpg";
        // The colon must not make the client take the path for an address with a scheme.
        QTest::newRow("colon in path") << "http://h/api"
                                       << "users/u:1/lists"
                                       << "http://h/api/users/u:1/lists";
        QTest::newRow("no base") << ""
                                 << "songs"
                                 << "!No server address set";
        // A base of blanks counts as not set, so it gives the same message as an empty one rather
        // than the one for an invalid address.
        QTest::newRow("blank base") << "  "
                                    << "songs"
                                    << "!No server address set";
        QTest::newRow("no scheme") << "music.example.org"
                                   << "songs"
                                   << "!Invalid server address";
        QTest::newRow("other scheme") << "ftp://h"
                                      << "songs"
                                      << "!Invalid server address";
        QTest::newRow("no host") << "http://"
                                 << "songs"
                                 << "!Invalid server address";
    }

    void joinsAddresses() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        _client->setBaseUrl(base);
        if (!expected.startsWith(u'!')) {
            QCOMPARE(_client->resolve(path).toString(), expected);
            return;
        }
        // resolve() shows the problem only as an invalid address; the reason comes from sending.
        // Dropping the marker turns "!No server address set" into the message to compare.
        QVERIFY(!_client->resolve(path).isValid());
        const auto failure = failureOf(_client->get(path));
        QVERIFY(failure);
        QCOMPARE(failure->message, expected.mid(1));
        QCOMPARE(failure->status, std::nullopt);
    }

    // The interceptors see a copy in the order added; the first may set the address the second uses.
    void runsInterceptorsInOrder() {
        // With the client's own base empty, the request can only reach the server through the
        // address the first interceptor sets.
        _client->setBaseUrl(QString());
        const QString base = _server->baseUrl();
        // Appending to the header makes the order visible: the first call turns "" into "1" and
        // the second makes it "12". Run the other way round they would give "21".
        _client->addInterceptor([base](HttpRequest &request) {
            request.baseUrl = base;
            request.setHeader("X-Order", request.header("X-Order").value_or("") + "1");
        });
        _client->addInterceptor([](HttpRequest &request) {
            request.setHeader("X-Order", request.header("X-Order").value_or("") + "2");
            request.setHeader("X-Seen-Base", request.baseUrl.toUtf8());
            request.setHeader("Authorization", "Bearer secret-token");
        });
        _server->setRoute("/ping", CannedAnswer::json(R"({"ok":true})"));

        // resolve() runs the interceptors too, or it would have no base to join. The header
        // checked below is still "12" and not "1212", so this run leaves nothing behind for the
        // request that follows.
        QCOMPARE(_client->resolve("ping").toString(), base + "/ping");
        const HttpResponse response = wait(_client->get("ping"));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.json().toObject().value("ok").toBool(), true);
        QCOMPARE(_server->requests().size(), 1);
        const auto &seen = _server->requests().constFirst();
        QCOMPARE(seen.header("X-Order"), QByteArray("12"));
        QCOMPARE(seen.header("X-Seen-Base"), base.toUtf8());
        QCOMPARE(seen.header("Authorization"), QByteArray("Bearer secret-token"));
    }

    void sendsMethodsAndBodies_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("withBody");

        // GET has a row without a body only, because get() has no parameter for one. The other
        // three methods are sent both ways.
        for (const QByteArray method : {"GET", "POST", "PATCH", "DELETE"}) {
            QTest::addRow("%s", method.constData()) << method << false;
            if (method != "GET") {
                QTest::addRow("%s with body", method.constData()) << method << true;
            }
        }
    }

    void sendsMethodsAndBodies() {
        QFETCH(QByteArray, method);
        QFETCH(bool, withBody);
        _server->setRoute("/items/7", CannedAnswer::json(R"({"id":"7","names":["a","b"]})"));
        const QJsonObject body{{"name", "Röck & Roll"}, {"count", 3}};
        // An empty optional means no body at all, which differs from an empty object: the server
        // must then see neither content nor a Content-Type.
        const std::optional<QJsonValue> json = withBody ? std::optional<QJsonValue>(body) : std::nullopt;

        HttpResponse response;
        if (method == "GET") {
            response = wait(_client->get("items/7"));
        } else if (method == "POST") {
            response = wait(_client->post("items/7", json));
        } else if (method == "PATCH") {
            response = wait(_client->patch("items/7", json));
        } else {
            response = wait(_client->deleteResource("items/7", json));
        }

        QCOMPARE(response.status, 200);
        QCOMPARE(response.json().toObject().value("names").toArray().size(), 2);
        QCOMPARE(_server->requests().size(), 1);
        const auto &seen = _server->requests().constFirst();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.target, QByteArray("/items/7"));
        if (withBody) {
            QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
            // QJsonObject keeps its keys sorted, so "count" comes before "name" although the test
            // lists them the other way round. The text is compact and in UTF-8.
            QCOMPARE(seen.body, QByteArray(R"({"count":3,"name":"Röck & Roll"})"));
        } else {
            QCOMPARE(seen.body, QByteArray());
            QCOMPARE(seen.header("Content-Type"), std::nullopt);
        }
    }

    // The value holds the characters that mean something in a query. A bare "+" is read as a space
    // by many servers and a bare "&" or "=" would split the value, so they must arrive as %2B, %26
    // and %3D. The items are added after the query the path already has.
    void encodesQueryValues() {
        QUrlQuery query;
        query.addQueryItem("q", "a+b & c=d");
        query.addQueryItem("page", "2");
        _server->setRoute("/search", CannedAnswer::json("[]"));
        wait(_client->get("search?fixed=1", query));
        QCOMPARE(_server->requests().size(), 1);
        QCOMPARE(_server->requests().constFirst().target,
                 QByteArray("/search?fixed=1&q=a%2Bb%20%26%20c%3Dd&page=2"));
    }

    // The message is "HTTP", the status and a phrase. A readable phrase from the server wins, as
    // in "Database Down"; an empty or unprintable one is replaced by the usual phrase for that
    // status; and 599, which has none, ends after the number. A 304 counts as a failure here as
    // well.
    void keepsFailedAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<QByteArray>>("reason");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        using Reason = std::optional<QByteArray>; // absent: the server's usual phrase
        QTest::newRow("404") << 404 << Reason() << QByteArray(R"({"error":"no such song"})")
                             << "HTTP 404 Not Found";
        QTest::newRow("401") << 401 << Reason() << QByteArray(R"({"error":"bad token"})")
                             << "HTTP 401 Unauthorized";
        QTest::newRow("400") << 400 << Reason() << QByteArray("plain text") << "HTTP 400 Bad Request";
        QTest::newRow("409") << 409 << Reason() << QByteArray("{}") << "HTTP 409 Conflict";
        QTest::newRow("503") << 503 << Reason() << QByteArray("later") << "HTTP 503 Service Unavailable";
        QTest::newRow("304") << 304 << Reason() << QByteArray() << "HTTP 304 Not Modified";
        QTest::newRow("own reason") << 500 << Reason("Database Down") << QByteArray()
                                    << "HTTP 500 Database Down";
        QTest::newRow("no reason given") << 404 << Reason("") << QByteArray() << "HTTP 404 Not Found";
        QTest::newRow("no reason known") << 599 << Reason("") << QByteArray() << "HTTP 599";
        QTest::newRow("garbage reason")
            << 502 << Reason("\x01\x02") << QByteArray() << "HTTP 502 Bad Gateway";
    }

    void keepsFailedAnswers() {
        QFETCH(int, status);
        QFETCH(std::optional<QByteArray>, reason);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        CannedAnswer answer = CannedAnswer::json(body, status);
        answer.reason = reason;
        _server->setRoute("/thing", answer);
        _client->addInterceptor([](HttpRequest &r) { r.setHeader("Authorization", "Bearer secret-token"); });

        const auto failure = failureOf(_client->post("thing", QJsonObject{{"a", 1}}));
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        QCOMPARE(failure->status, status);
        // An HTTP answer with status 304 carries no body, whatever the row holds.
        QCOMPARE(failure->body, status == 304 ? QByteArray() : body);
        // In these rows the bodies that are JSON are just those that start with a brace: "{}"
        // gives a value, while "plain text", "later" and the empty body give none.
        QCOMPARE(failure->json.has_value(), body.startsWith('{'));
    }

    void reportsTransportFailures() {
        // Listening on port 0 lets the system pick a free port. Once the server is closed nothing
        // listens there, so the connection is refused at once instead of running into a time
        // limit.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        _client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        _client->addInterceptor([](HttpRequest &r) { r.setHeader("Authorization", "Bearer secret-token"); });
        auto failure = failureOf(_client->get("songs"));
        QVERIFY(failure);
        QCOMPARE(failure->message, "Connection refused");
        QCOMPARE(failure->status, std::nullopt);

        CannedAnswer drop;
        // Here the connection is accepted and then closed without a byte of an answer, which must
        // read differently from a refused one.
        drop.dropWithoutAnswer = true;
        _server->setRoute("/drop", drop);
        _client->setBaseUrl(_server->baseUrl());
        failure = failureOf(_client->get("drop"));
        QVERIFY(failure);
        QCOMPARE(failure->message, "Connection closed");
        QCOMPARE(failure->status, std::nullopt);
    }

    // However the cut lands against the close, an answer shorter than it announced is never taken.
    void answerCutShortIsAFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("cutAfter");
        QTest::addColumn<qint64>("pieceSize");
        QTest::newRow("half, one piece") << 200 << qint64(2000) << qint64(0);
        QTest::newRow("half, in pieces") << 200 << qint64(2000) << qint64(512);
        QTest::newRow("all but one byte") << 200 << qint64(3999) << qint64(0);
        QTest::newRow("201, half") << 201 << qint64(2000) << qint64(0);
        QTest::newRow("201, in pieces") << 201 << qint64(2000) << qint64(512);
    }

    void answerCutShortIsAFailure() {
        QFETCH(int, status);
        QFETCH(qint64, cutAfter);
        QFETCH(qint64, pieceSize);
        // The body has 4000 bytes: 2 for the opening, 3996 letters and 2 for the end. A cut after
        // 2000 is therefore half of it, and one after 3999 leaves out just the closing bracket.
        CannedAnswer answer = CannedAnswer::json("[\"" + QByteArray(3996, 'x') + "\"]", status);
        answer.cutAfter = cutAfter;
        answer.pieceSize = pieceSize;
        _server->setRoute("/cut", answer);
        _server->setRoute("/ok", CannedAnswer::json("{}"));
        // The end of the data and the close can reach the client in different orders, so one pass
        // proves little. Odd attempts send a GET and even ones a POST.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Also on a connection kept from an earlier exchange, and for a request with a body.
            std::ignore = wait(_client->get("ok"));
            const auto failure =
                failureOf(attempt % 2 ? _client->get("cut") : _client->post("cut", QJsonObject{}));
            QVERIFY(failure);
            QCOMPARE(failure->message, "Connection closed");
            QCOMPARE(failure->status, std::nullopt);
        }
    }

    void rejectsInvalidJson_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("messageStart");

        QTest::newRow("empty") << QByteArray() << "Invalid JSON: empty body";
        QTest::newRow("text") << QByteArray("<html>oops</html>") << "Invalid JSON: ";
        QTest::newRow("truncated") << QByteArray(R"({"a":[1,2)") << "Invalid JSON: ";
        // One hundred thousand open brackets must end as a parse error and not exhaust the stack.
        QTest::newRow("deep") << QByteArray(100000, '[') << "Invalid JSON: ";
    }

    void rejectsInvalidJson() {
        QFETCH(QByteArray, body);
        QFETCH(QString, messageStart);
        _server->setRoute("/bad", CannedAnswer::json(body));
        // Fetching succeeds although the body is no JSON, because the status is 200 and the body
        // is parsed only when json() is called. The raw bytes stay available.
        const HttpResponse response = wait(_client->get("bad"));
        QCOMPARE(response.body, body);
        try {
            std::ignore = response.json();
            QFAIL("the body was taken as JSON");
        } catch (const HttpException &e) {
            QVERIFY2(e.message().startsWith(messageStart), qPrintable(e.message()));
            // The prefix alone is not enough: some reason has to follow it.
            QVERIFY(e.message().size() > QStringLiteral("Invalid JSON: ").size());
        }
    }

    void readsScalarJson() {
        // A bare number is a complete JSON text, and blanks around it are allowed.
        _server->setRoute("/n", CannedAnswer::json(" 42 "));
        QCOMPARE(wait(_client->get("n")).json().toInt(), 42);
    }

    void downloads_data() {
        QTest::addColumn<int>("framing");
        QTest::addColumn<bool>("deflate");
        QTest::addColumn<qsizetype>("size");

        // The framing is how the client learns where the body ends: by an announced length, by
        // chunks, or by the connection closing. With pieces of 256 KiB, the 3 MiB rows arrive in
        // 12 pieces, which gives the progress callback something to report.
        QTest::newRow("length") << int(CannedAnswer::Framing::Length) << false << qsizetype(3 << 20);
        QTest::newRow("chunked") << int(CannedAnswer::Framing::Chunked) << false << qsizetype(3 << 20);
        QTest::newRow("until close") << int(CannedAnswer::Framing::Close) << false << qsizetype(1 << 20);
        QTest::newRow("compressed") << int(CannedAnswer::Framing::Length) << true << qsizetype(1 << 20);
        QTest::newRow("empty") << int(CannedAnswer::Framing::Length) << false << qsizetype(0);
    }

    void downloads() {
        QFETCH(int, framing);
        QFETCH(bool, deflate);
        QFETCH(qsizetype, size);
        // Half random, half zeros, so compression has something to do and bytes are not uniform.
        const QByteArray content = randomBytes(size / 2) + QByteArray(size - size / 2, '\0');
        CannedAnswer answer;
        answer.framing = CannedAnswer::Framing(framing);
        answer.pieceSize = 256 * 1024;
        answer.headers = {{"Content-Type", "audio/flac"}};
        if (deflate) {
            answer.body = qCompress(content).mid(4); // zlib stream without Qt's length prefix
            answer.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        } else {
            answer.body = content;
        }
        _server->setRoute("/files/song.flac", answer);
        const QString target = _dir.filePath("song.flac");
        Progress progress;

        const HttpResponse response = wait(_client->download("files/song.flac", target, std::ref(progress)));

        QCOMPARE(response.status, 200);
        // The content goes to the file, so the response carries the status but no body.
        QCOMPARE(response.body, QByteArray());
        QCOMPARE(readFile(target), content);
        QVERIFY(!QFile::exists(target + ".part"));
        // The total is known only when the server announces the length of the plain content. For a
        // compressed answer the announced length counts compressed bytes, which cannot be compared
        // with the unpacked bytes received, so -1 is expected there as for the framings without a
        // length.
        const qint64 expectedTotal = framing == int(CannedAnswer::Framing::Length) && !deflate ? size : -1;
        // An empty download makes the file, as checked above, but reports no progress because no
        // byte arrived.
        if (size == 0) {
            QVERIFY(progress.calls.isEmpty());
            return;
        }
        QVERIFY(!progress.calls.isEmpty());
        qint64 previous = 0;
        for (const auto &[received, total] : progress.calls) {
            // Each call must report more than the one before, so neither a repeated count nor one
            // of zero is allowed. The last one equals the unpacked size.
            QVERIFY(received > previous);
            QCOMPARE(total, expectedTotal);
            previous = received;
        }
        QCOMPARE(progress.calls.constLast().first, qint64(size));
    }

    void failedDownloadLeavesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("framing");
        QTest::addColumn<qint64>("cutAfter");
        QTest::addColumn<QString>("message");

        QTest::newRow("404") << 404 << int(CannedAnswer::Framing::Length) << qint64(-1)
                             << "HTTP 404 Not Found";
        QTest::newRow("500 chunked") << 500 << int(CannedAnswer::Framing::Chunked) << qint64(-1)
                                     << "HTTP 500 Internal Server Error";
        // In the cut rows the status is 200 and the body has 2 MiB, but only 700 KiB of it are
        // sent. The failure comes after part of the file has been written, so there is something
        // to clean up.
        QTest::newRow("cut, length") << 200 << int(CannedAnswer::Framing::Length) << qint64(700 * 1024)
                                     << "Connection closed";
        QTest::newRow("cut, chunked")
            << 200 << int(CannedAnswer::Framing::Chunked) << qint64(700 * 1024) << "Connection closed";
    }

    void failedDownloadLeavesNothing() {
        QFETCH(int, status);
        QFETCH(int, framing);
        QFETCH(qint64, cutAfter);
        QFETCH(QString, message);
        CannedAnswer answer;
        answer.status = status;
        answer.framing = CannedAnswer::Framing(framing);
        answer.cutAfter = cutAfter;
        answer.pieceSize = 128 * 1024;
        // The error body has 16 bytes of JSON and 100000 blanks, 100016 in all. That is more than
        // the 65536 bytes kept of a failed download's answer, so the check below sees the cap at
        // work.
        answer.body = status == 200 ? randomBytes(2 << 20)
                                    : QByteArray(R"({"error":"gone"})") + QByteArray(100000, ' ');
        _server->setRoute("/files/x", answer);
        const QString target = _dir.filePath("x.mp3");

        const auto failure = failureOf(_client->download("files/x", target));
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        if (status == 200) {
            QCOMPARE(failure->status, std::nullopt);
        } else {
            QCOMPARE(failure->status, status);
            QCOMPARE(failure->body, answer.body.left(64 * 1024)); // capped
        }
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    void replacesStaleTemporaryFile() {
        const QString target = _dir.filePath("stale.ogg");
        QFile stale(target + ".part");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The leftover is 5 MiB and the new content 100 KiB, so old bytes would show at the end of
        // the file if the download wrote over it without emptying it.
        stale.write(QByteArray(5 << 20, 'x'));
        stale.close();
        const QByteArray content = randomBytes(100 * 1024);
        CannedAnswer answer;
        answer.body = content;
        _server->setRoute("/f", answer);

        wait(_client->download("f", target));
        QCOMPARE(readFile(target), content);
        QVERIFY(!QFile::exists(target + ".part"));

        // An existing complete file is replaced as a whole.
        answer.body = "new";
        _server->setRoute("/f", answer);
        wait(_client->download("f", target));
        QCOMPARE(readFile(target), QByteArray("new"));
    }

    void refusesUnwritableTargets_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reason");

        QTest::newRow("directory") << "a-directory"
                                   << "Is a directory";
        QTest::newRow("missing parent") << "no/such/dir/f.mp3"
                                        << "No such file or directory";
    }

    void refusesUnwritableTargets() {
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        QVERIFY(QDir(_dir.path()).mkpath("a-directory"));
        _server->setRoute("/f", CannedAnswer::json("{}"));
        const QString target = _dir.filePath(relative);

        const auto failure = failureOf(_client->download("f", target));
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Cannot write %1: %2").arg(target, reason));
        QCOMPARE(failure->status, std::nullopt);
        // The target is opened before anything is sent, so a download that could not be stored
        // costs the server no request.
        QVERIFY(_server->requests().isEmpty());
        QVERIFY(!QFile::exists(target + ".part"));
        QCOMPARE(QFileInfo(_dir.filePath("a-directory")).isDir(), true);
    }

    // A write that fails half way (here the file size limit; a full disk takes the same path).
    void failsOnWriteError() {
        CannedAnswer answer;
        answer.body = randomBytes(4 << 20);
        answer.pieceSize = 256 * 1024;
        _server->setRoute("/big", answer);
        const QString target = _dir.filePath("big.flac");

        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with EFBIG, whose text is the "File too large" expected
        // below.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        // Only the soft limit is lowered, to 1 MiB against a body of 4 MiB, because a process may
        // raise that one again later without privileges.
        limited.rlim_cur = 1 << 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const auto failure = failureOf(_client->download("big", target));
        // The limit and the handler apply to the whole process, so both are put back before the
        // first check: a failing QVERIFY returns from the function at once and would leave them to
        // the tests that follow.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Cannot write %1: File too large").arg(target));
        QCOMPARE(failure->status, std::nullopt);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A 303 turns the POST into a GET without a body, while 307 and 308 repeat the method and the
    // body unchanged.
    void followsSameOriginRedirects_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("expectedMethod");

        QTest::newRow("302 GET") << 302 << QByteArray("GET") << QByteArray("GET");
        QTest::newRow("301 GET") << 301 << QByteArray("GET") << QByteArray("GET");
        QTest::newRow("303 POST") << 303 << QByteArray("POST") << QByteArray("GET");
        QTest::newRow("307 POST") << 307 << QByteArray("POST") << QByteArray("POST");
        QTest::newRow("308 PATCH") << 308 << QByteArray("PATCH") << QByteArray("PATCH");
    }

    void followsSameOriginRedirects() {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, expectedMethod);
        _server->setRoute("/old", CannedAnswer::redirect(status, "/v2/new?x=1"));
        _server->setRoute("/v2/new", CannedAnswer::json(R"({"moved":true})"));
        _client->addInterceptor([](HttpRequest &r) { r.setHeader("Authorization", "Bearer secret-token"); });

        HttpRequest request;
        request.method = method;
        request.path = "old";
        if (method != "GET") {
            request.jsonBody = QJsonObject{{"k", "v"}};
        }
        const HttpResponse response = wait(_client->send(request));
        QCOMPARE(response.json().toObject().value("moved").toBool(), true);
        QCOMPARE(_server->requests().size(), 2);
        // The first recorded request is the one for the old address, so the second is the followed
        // one. The Location was a bare path, joined to the same server, and therefore the
        // credentials go along.
        const auto &followed = _server->requests().at(1);
        QCOMPARE(followed.target, QByteArray("/v2/new?x=1"));
        QCOMPARE(followed.method, expectedMethod);
        QCOMPARE(followed.header("Authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(followed.body, expectedMethod == "GET" ? QByteArray() : QByteArray(R"({"k":"v"})"));
    }

    void downloadsThroughRedirect() {
        const QByteArray content = randomBytes(300 * 1024);
        CannedAnswer file;
        file.body = content;
        // This Location is a full address, unlike the bare path in the test above, but it still
        // names the same server and is followed.
        _server->setRoute("/dl", CannedAnswer::redirect(302, _server->baseUrl().toUtf8() + "/real"));
        _server->setRoute("/real", file);
        const QString target = _dir.filePath("r.mp3");
        wait(_client->download("dl", target));
        QCOMPARE(readFile(target), content);
    }

    // The second server differs from the first only by where it listens, which is enough to make
    // it another server for the client. A redirect there is refused; an address the caller names
    // in full is fetched, but without the header the interceptor sets.
    void keepsCredentialsAtHome() {
        TestHttpServer other;
        QVERIFY(other.listen());
        other.setRoute("/steal", CannedAnswer::json(R"({"stolen":true})"));
        other.setRoute("/cover.jpg", CannedAnswer::json("{}"));
        _server->setRoute("/away", CannedAnswer::redirect(302, other.baseUrl().toUtf8() + "/steal"));
        _server->setRoute("/loop", CannedAnswer::redirect(307, "/loop"));
        _client->addInterceptor([](HttpRequest &r) { r.setHeader("Authorization", "Bearer secret-token"); });

        auto failure = failureOf(_client->get("away"));
        QVERIFY(failure);
        QCOMPARE(failure->message, "Redirected to another server");
        // An answer did arrive, so the failure keeps its status, unlike the transport failures.
        QCOMPARE(failure->status, 302);

        failure = failureOf(_client->download("away", _dir.filePath("away.mp3")));
        QVERIFY(failure);
        QCOMPARE(failure->message, "Redirected to another server");
        QVERIFY(!QFile::exists(_dir.filePath("away.mp3.part")));
        // Neither the request nor the download may contact the other server at all; failing after
        // the contact would already have passed the header on.
        QVERIFY(other.requests().isEmpty());

        failure = failureOf(_client->get("loop"));
        QVERIFY(failure);
        QCOMPARE(failure->message, "Too many redirects");
        QCOMPARE(_server->requests().size(), 2 + 6); // two "away", then the first try and five follows

        // A full address on another server is fetched, without the credentials.
        wait(_client->get(other.baseUrl() + "/cover.jpg"));
        QCOMPARE(other.requests().size(), 1);
        QCOMPARE(other.requests().constFirst().header("Authorization"), std::nullopt);
        // The same server by full address keeps them.
        _server->setRoute("/cover.jpg", CannedAnswer::json("{}"));
        wait(_client->get(_server->baseUrl() + "/cover.jpg"));
        QCOMPARE(_server->requests().constLast().header("Authorization"), QByteArray("Bearer secret-token"));
    }

    void timesOutWithoutProgress_data() {
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("delayMs"); // before the server starts to answer; the limit is 1000 ms
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("request, slow answer") << false << 500 << false;
        QTest::newRow("request, no answer in time") << false << 1500 << true;
        // With the limit set to 1000 ms a download is allowed twice that, 2000 ms. So 1500 ms is
        // too late for a request but in time for a download, and 3000 ms is too late for both.
        QTest::newRow("download, beyond a request's limit") << true << 1500 << false;
        QTest::newRow("download, no byte in time") << true << 3000 << true;
    }

    void timesOutWithoutProgress() {
        QFETCH(bool, download);
        QFETCH(int, delayMs);
        QFETCH(bool, timesOut);
        orvelle::test::ReferenceServer::Options options;
        // The clients used with this server have no interceptor and so send no credentials.
        options.requireAuth = false;
        orvelle::test::ReferenceServer server(options);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString path =
            download ? QStringLiteral("/api/songs/download/file-wav") : QStringLiteral("/api/info");
        server.injectFault(QJsonObject{{"path", path}, {"delayMs", delayMs}});

        // The variable is set just around the constructor, so the client has to pick up the limit
        // there, and clients made later keep their usual one.
        qputenv("ORVELLE_TEST_HTTP_IDLE_LIMIT_MS", "1000");
        HttpClient client;
        qunsetenv("ORVELLE_TEST_HTTP_IDLE_LIMIT_MS");
        client.setBaseUrl(server.baseUrl());
        const QString target = _dir.filePath(QStringLiteral("timed.wav"));
        // The folder is shared by the rows, and an earlier row that succeeded leaves this file
        // behind. Without the removal the check that a timed out download leaves no file would
        // fail.
        QFile::remove(target);
        QElapsedTimer clock;
        clock.start();
        const auto failure =
            download ? failureOf(client.download(path, target)) : failureOf(client.get(path));
        if (!timesOut) {
            QVERIFY2(!failure, failure ? qPrintable(failure->message) : "");
            // A download must have made the file, and a plain request must not have.
            QCOMPARE(QFile::exists(target), download);
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Timed out"));
        QCOMPARE(failure->status, std::nullopt);
        // Never before the limit; Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= (download ? 2000 : 1000) * 95 / 100,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // A server that keeps an exchange alive with a byte now and then, or sends without end: requests
    // end at their deadline or their body cap, downloads below their lowest rate; a download is
    // never capped and a steady one never ends early.
    void endsDripsAndOversizedAnswers_data() {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("failure"); // empty: succeeds

        // One byte every 200 ms is well within the idle limit of 1000 ms, so that limit never ends
        // the exchange. A request is then stopped by its deadline of 1500 ms, and a download by
        // its rate.
        const QJsonObject drip{{"dripBytes", 1}, {"dripEveryMs", 200}};
        QTest::newRow("request, dripping") << false << drip << "Timed out";
        QTest::newRow("request, in time") << false << QJsonObject{{"delayMs", 300}} << "";
        QTest::newRow("request, beyond the cap")
            << false << QJsonObject{{"padBytes", 2 << 20}} << "Answer too large";
        // Without an announced length the client cannot refuse the answer from its headers and has
        // to count the bytes as they come.
        QTest::newRow("request, beyond the cap, no length")
            << false << QJsonObject{{"padBytes", 2 << 20}, {"transfer", "chunked"}} << "Answer too large";
        // The padding is 1048376 bytes, which leaves 200 of the 1 MiB cap for the answer's own
        // content.
        QTest::newRow("request, at the cap, no length")
            << false << QJsonObject{{"padBytes", (1 << 20) - 200}, {"transfer", "chunked"}} << "";
        QTest::newRow("download, dripping") << true << drip << "Transfer too slow";
        // At 16384 bytes every 100 ms the 264644 bytes need 17 pieces and about 1.6 seconds. That
        // is longer than a request's deadline, so the row also shows that the deadline does not
        // apply to downloads.
        QTest::newRow("download, slow but steady")
            << true << QJsonObject{{"dripBytes", 16384}, {"dripEveryMs", 100}} << "";
        QTest::newRow("download, larger than the cap") << true << QJsonObject{{"padBytes", 3 << 20}} << "";
    }

    void endsDripsAndOversizedAnswers() {
        QFETCH(bool, download);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, failure);
        orvelle::test::ReferenceServer::Options options;
        options.requireAuth = false;
        orvelle::test::ReferenceServer server(options);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString path =
            download ? QStringLiteral("/api/songs/download/file-wav") : QStringLiteral("/api/info");
        fault.insert("path", path);
        server.injectFault(fault);

        HttpClient client;
        client.setBaseUrl(server.baseUrl());
        // Small limits keep the rows short. The idle limits are shorter than the deadline, so a
        // silent server and a dripping one are told apart by which limit ends them.
        orvelle::platform::HttpLimits limits;
        limits.apiIdleMs = 1000;
        limits.downloadIdleMs = 1000;
        limits.apiDeadlineMs = 1500;
        limits.downloadRateWindowMs = 1000;
        limits.maxAnswerBytes = 1 << 20;
        client.setLimits(limits);
        const QString target = _dir.filePath(QStringLiteral("dripped.wav"));
        QFile::remove(target);

        const auto failed = download ? failureOf(client.download(path, target)) : failureOf(client.get(path));
        if (failure.isEmpty()) {
            QVERIFY2(!failed, failed ? qPrintable(failed->message) : "");
            if (download) {
                // A fault without padding gives 0 here, so the size is then that of the plain
                // file, 264644 bytes. With 3 MiB of padding it is 3410372.
                const qint64 padded = fault.value("padBytes").toInteger();
                QCOMPARE(QFileInfo(target).size(), 264644 + padded);
            }
            return;
        }
        QVERIFY(failed);
        QCOMPARE(failed->message, failure);
        // The status is left out although the server had begun to answer, because the exchange was
        // ended by the client's own limit.
        QCOMPARE(failed->status, std::nullopt);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // A finished download that its caller's check refuses is a failure with the check's reason and
    // leaves nothing behind.
    void refusedDownloadLeavesNothing() {
        _server->setRoute("/page", CannedAnswer::json("<html></html>"));
        const QString target = _dir.filePath("page.mp3");
        QString checkedPath;
        const auto failure =
            failureOf(_client->download("page", target, {}, [&checkedPath](const QString &path) {
                checkedPath = path;
                return std::optional<QString>(QStringLiteral("Not audio"));
            }));
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Not audio"));
        // The check gets the temporary path, so it runs before the rename and a refused file is
        // never visible under its final name.
        QCOMPARE(checkedPath, target + ".part");
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // Temporary files are locked while written: a sweep removes only the unlocked ones, and a second
    // download into a locked one fails instead of writing over it.
    void removesOnlyStaleTemporaryFiles() {
        // A folder of its own, because the sweep's count and the listings below must not be
        // changed by files of other tests.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // QVERIFY returns only from this lambda when it fails, not from the test. The file is
        // closed when the lambda ends, so nothing here holds a lock on it.
        const auto make = [&dir](const QString &name) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("bytes");
        };
        make("dead.mp3.part");
        make("live.flac.part");
        make("done.ogg");
        const QByteArray live = QFile::encodeName(dir.filePath("live.flac.part"));
        const int fd = ::open(live.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // A flock lock belongs to the open file and not to the process, so the client's own
        // attempt to lock the same path conflicts with this one even though both are made here.
        // That lets the test play a second program.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

        // One file is removed: "dead.mp3.part". The locked one is skipped, and "done.ogg" is no
        // temporary file.
        QCOMPARE(HttpClient::removeStaleTemporaryFiles(dir.path()), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 QStringList({"done.ogg", "live.flac.part"}));

        _server->setRoute("/f", CannedAnswer::json("{}"));
        const auto failure = failureOf(_client->download("f", dir.filePath("live.flac")));
        QVERIFY(failure);
        QCOMPARE(
            failure->message,
            QStringLiteral("Cannot write %1: another download is writing it").arg(dir.filePath("live.flac")));
        // The refusal must come before the file is emptied, or the other writer's bytes would be
        // lost.
        QCOMPARE(readFile(dir.filePath("live.flac.part")), QByteArray("bytes"));

        ::close(fd);
        // Closing the only descriptor released the lock, so the same file now counts as stale.
        QCOMPARE(HttpClient::removeStaleTemporaryFiles(dir.path()), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"done.ogg"}));
    }

    // A client that goes while a request or a download waits for its answer ends it as cancelled:
    // the waiting caller resumes, so nothing of it is stranded, and a download leaves no file.
    void clientGoneWhileWaiting_data() {
        QTest::addColumn<bool>("download");
        QTest::newRow("request") << false;
        QTest::newRow("download") << true;
    }

    void clientGoneWhileWaiting() {
        QFETCH(bool, download);
        orvelle::test::ReferenceServer::Options options;
        options.requireAuth = false;
        orvelle::test::ReferenceServer server(options);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString path =
            download ? QStringLiteral("/api/songs/download/file-wav") : QStringLiteral("/api/info");
        // The server answers after 10 seconds, far longer than the test waits, so the task cannot
        // end by an answer.
        server.injectFault(QJsonObject{{"path", path}, {"delayMs", 10000}});

        auto client = std::make_unique<HttpClient>();
        client->setBaseUrl(server.baseUrl());
        const QString target = _dir.filePath(QStringLiteral("gone.wav"));
        QFile::remove(target);
        QEventLoop loop;
        std::optional<HttpResponse> value;
        std::exception_ptr error;
        bool done = false;
        // capture() is used directly, since wait() would block here until the task ends and the
        // test has to destroy the client while it is still pending. The loop is never entered;
        // qWait and QTRY_VERIFY process the events instead.
        const QCoro::Task<> runner = capture(download ? client->download(path, target) : client->get(path),
                                             &value, &error, &done, &loop);
        // Gives the request time to go out, so the client is destroyed during the wait for an
        // answer and not before sending.
        QTest::qWait(300);
        QVERIFY(!done);
        client.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
        QVERIFY(!value);
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const HttpException &e) {
            QCOMPARE(e.message(), QStringLiteral("Cancelled"));
        }
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

private:
    // Held by pointer so that init() can make new ones for each row; between rows both are empty.
    std::unique_ptr<TestHttpServer> _server;
    std::unique_ptr<HttpClient> _client;
    // Made once for the whole run and not emptied between rows, so tests use file names of their
    // own or remove a file before they check that it is absent.
    QTemporaryDir _dir;
};

// Gives the tests a QCoreApplication, which the event loops need, and no GUI, so no display is
// required.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
