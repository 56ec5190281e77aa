// The reference server's fault injection, transfer modes and its own robustness against bad requests.

#include "reference_server_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <memory>

using orvelle::test::ReferenceServer;
using orvelle::test::ServerReply;

namespace {

// Callers write the object as a braced list of pairs, so this can only build JSON objects; a body
// that must be something else, such as "[1]", is written out by hand.
QByteArray toJson(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Waits for the end of a reply, good or bad. It does not judge the outcome: a failed reply ends
// the wait too, and the caller then looks at error(), the status attribute and the body. The reply
// stays the caller's and must live until the task is done.
QCoro::Task<> finished(QNetworkReply *reply) {
    if (!reply->isFinished())
        co_await reply;
}

// Sends raw bytes on a fresh connection and returns everything the server sent back.
QByteArray rawExchange(quint16 port, const QByteArray &bytes) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // No connection gives an empty answer, which statusOf() turns into 0, so the caller's status
    // comparison fails instead of the helper.
    if (!socket.waitForConnected(10000))
        return {};
    socket.write(bytes);
    QByteArray answer;
    // The end of the answer is not worked out from its headers: reading goes on until the server
    // closes the connection. Requests sent this way should therefore lead to a close, or the last
    // wait runs its full ten seconds before the bytes are returned.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    // Bytes that came in together with the close are still in the socket's buffer when the state
    // check ends the loop, so they are picked up here.
    return answer + socket.readAll();
}

// Reads the first status line only: "HTTP/1.1 413 Too Large" splits into "HTTP/1.1", "413" and the
// reason, giving 413. An empty answer or one of another protocol gives 0, which no expected status
// equals.
int statusOf(const QByteArray &raw) {
    const QList<QByteArray> parts = raw.left(raw.indexOf("\r\n")).split(' ');
    return parts.size() >= 2 && parts[0].startsWith("HTTP/1.1") ? parts[1].toInt() : 0;
}

// The bytes the server is expected to send, read straight from the fixtures directory. A file that
// cannot be opened gives an empty array.
QByteArray fixture(const QString &relative) {
    QFile file(ReferenceServer::fixturesDir() + "/" + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so every row
// has a server of its own. Fault rules, request counts and the download mode never carry over, and
// the tests can check exact numbers.
class TestReferenceServerFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void injectedAnswers_data();
    void injectedAnswers();
    void connectionFaults();
    void delayedAnswerDoesNotHoldOthersBack();
    void paddedAndDrippedAnswers();
    void faultRulesAreChecked_data();
    void faultRulesAreChecked();
    void controlEndpointsIgnoreFaults();
    void downloadModes_data();
    void downloadModes();
    void badRequestsGetAJsonMessage_data();
    void badRequestsGetAJsonMessage();
    void keepAliveAnswersPipelinedRequestsInOrder();

private:
    // Asks through Qt's own HTTP client, to see what an application would see: its error codes,
    // its retries, its decoding. ServerReply from _server->request() shows the exchange closer to
    // the wire, with the announced headers and whether the body came in full. The caller owns the
    // returned reply.
    QNetworkReply *getWithToken(const QString &path) {
        QNetworkRequest request(QUrl(_server->baseUrl() + path));
        request.setRawHeader("Authorization", "Bearer " + _token.toUtf8());
        return _nam.get(request);
    }

    std::unique_ptr<ReferenceServer> _server;
    // Belongs to the server now in _server; a test that replaces the server has to log in again.
    QString _token;
    QNetworkAccessManager _nam;
};

// A failed check here makes Qt Test skip the test function, so the tests can count on a running
// server and a token that is not empty.
void TestReferenceServerFaults::init() {
    _server = std::make_unique<ReferenceServer>();
    QVERIFY2(_server->start(), qPrintable(_server->errorString()));
    _token = _server->login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    QVERIFY(!_token.isEmpty());
}

void TestReferenceServerFaults::cleanup() {
    _server.reset();
}

void TestReferenceServerFaults::injectedAnswers_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<int>>("statuses"); // of consecutive identical requests
    // Compared with the first answer only; left empty, the body is not compared at all.
    QTest::addColumn<QByteArray>("firstBody");

    // No "times" given: the rule answers one request with 503 and is spent, so the second request
    // gets the real 200.
    QTest::newRow("once, with a JSON body")
        << QJsonObject{{"path", "/api/info"},
                       {"status", 503},
                       {"body", QJsonObject{{"message", "Down for repairs"}}}}
        << QByteArray("GET") << "/api/info" << QList<int>{503, 200}
        << QByteArray(R"({"message":"Down for repairs"})");
    QTest::newRow("twice, glob, text body")
        << QJsonObject{{"path", "/api/songs/*"}, {"status", 502}, {"body", "bad gateway"}, {"times", 2}}
        << QByteArray("GET") << "/api/songs/search?q=blue" << QList<int>{502, 502, 200}
        << QByteArray("bad gateway");
    // Zero times means no limit, not no use: four requests in a row fail, and only clearFaults()
    // brings the 200 back. The rule names no body, so the server's default message is expected.
    QTest::newRow("until cleared") << QJsonObject{{"path", "/api/users/*/folders"},
                                                  {"status", 500},
                                                  {"times", 0}}
                                   << QByteArray("GET") << "/api/users/user-tester/folders"
                                   << QList<int>{500, 500, 500, 500}
                                   << QByteArray(R"({"message":"Injected fault"})");
    // A 204 has no body, so none is expected here. The second request shows the playlist is really
    // there.
    QTest::newRow("a success status the client does not accept")
        << QJsonObject{{"path", "/api/users/user-tester/playlists/pl-loud"}, {"status", 204}}
        << QByteArray("GET") << "/api/users/user-tester/playlists/pl-loud" << QList<int>{204, 200}
        << QByteArray();
    // The path fits but the rule is for POST, so the GET must pass untouched both times.
    QTest::newRow("other method passes")
        << QJsonObject{{"path", "/api/info"}, {"method", "POST"}, {"status", 500}} << QByteArray("GET")
        << "/api/info" << QList<int>{200, 200} << QByteArray();
    // Even if the question mark stands for the "o" of info, nothing in the request fits the "/x"
    // after it: a pattern has to match the whole path, not just its beginning.
    QTest::newRow("other path passes")
        << QJsonObject{{"path", "/api/inf?/x"}, {"status", 500}} << QByteArray("GET") << "/api/info"
        << QList<int>{200, 200} << QByteArray();
}

void TestReferenceServerFaults::injectedAnswers() {
    QFETCH(QJsonObject, fault);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArray, firstBody);

    _server->injectFault(fault);
    // The number of statuses is the number of requests sent. With 502, 502, 200 the rule's two
    // uses go to the first two requests and the third one gets through.
    for (int i = 0; i < statuses.size(); ++i) {
        const ServerReply reply = _server->request(method, path, {}, _token);
        QCOMPARE(reply.status, statuses[i]);
        if (i == 0 && !firstBody.isEmpty())
            QCOMPARE(reply.body, firstBody);
    }
    // Matters for the rule without a limit, which would otherwise go on answering 500; for the
    // other rows it changes nothing.
    _server->clearFaults();
    QCOMPARE(_server->request(method, path, {}, _token).status, 200);
}

// The order of the steps counts. The close rule is cleared before the others are injected, so the
// list read near the end holds just the four later rules. Two of those name the same download
// path, and each is used up by its own request before the next is added.
void TestReferenceServerFaults::connectionFaults() {
    // Closed without an answer. A client may quietly retry a request whose connection closed before
    // any answer, so the rule stays until cleared.
    _server->injectFault({{"path", "/api/info"}, {"close", true}});
    // Status 0 stands for an exchange in which no status line arrived.
    QCOMPARE(_server->request("GET", "/api/info", {}, _token).status, 0);
    std::unique_ptr<QNetworkReply> closed(getWithToken("/api/info"));
    QCoro::waitFor(finished(closed.get()));
    QCOMPARE(closed->error(), QNetworkReply::RemoteHostClosedError);
    // An invalid QVariant: Qt's client never saw a status either, so the close came before any
    // answer.
    QCOMPARE(closed->attribute(QNetworkRequest::HttpStatusCodeAttribute), QVariant());
    const QJsonObject closeRule =
        _server->request("GET", "/_control/faults").json().array().first().toObject();
    // One hit from the plain request and at least one from Qt's client; a silent retry may add
    // more, hence no exact number.
    QVERIFY(closeRule.value("hits").toInt() >= 2);
    // -1 marks a rule without a limit. The rule was given no "times", so a close rule lasts by
    // default, whereas a status rule without it serves once.
    QCOMPARE(closeRule.value("remaining").toInt(), -1);
    _server->clearFaults();

    // Cut after half of a download: the announced length never arrives.
    _server->injectFault({{"path", "/api/songs/download/*"}, {"truncate", true}});
    const QByteArray whole = fixture("audio/melody.flac");
    const ServerReply cut = _server->request("GET", "/api/songs/download/file-flac", {}, _token);
    QCOMPARE(cut.status, 200);
    // The header still announces the full size. That gap between promise and delivery is what lets
    // a client notice the cut.
    QCOMPARE(cut.header("content-length").toLongLong(), whole.size());
    QVERIFY(!cut.complete);
    // The half is rounded down: of 101 bytes, 50 would arrive.
    QCOMPARE(cut.body, whole.left(whole.size() / 2));

    // The first truncate rule was spent by the request above, so Qt's client needs one of its own.
    _server->injectFault({{"path", "/api/songs/download/*"}, {"truncate", true}});
    std::unique_ptr<QNetworkReply> cutShort(getWithToken("/api/songs/download/file-flac"));
    QCoro::waitFor(finished(cutShort.get()));
    // A body shorter than announced must come out as an error, or a half file would pass for a
    // whole one. Which error it is does not matter here.
    QVERIFY(cutShort->error() != QNetworkReply::NoError);

    // Cut at a given byte inside a JSON answer.
    _server->injectFault({{"path", "/api/info"}, {"truncateAfter", 10}});
    const ServerReply partial = _server->request("GET", "/api/info", {}, _token);
    QCOMPARE(partial.body.size(), 10);
    QVERIFY(!partial.complete);

    // Malformed JSON with the real status.
    _server->injectFault({{"path", "/api/users/*/folders"}, {"malformedJson", true}});
    std::unique_ptr<QNetworkReply> malformed(getWithToken("/api/users/user-tester/folders"));
    QCoro::waitFor(finished(malformed.get()));
    // On the HTTP level all is well, with status 200 and a complete body; the damage shows only
    // when the body is parsed.
    QCOMPARE(malformed->error(), QNetworkReply::NoError);
    QCOMPARE(malformed->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QJsonParseError error{};
    QJsonDocument::fromJson(malformed->readAll(), &error);
    QVERIFY(error.error != QJsonParseError::NoError);

    // Every rule was used once and is spent.
    const QJsonArray rules = _server->request("GET", "/_control/faults").json().array();
    // Spent rules stay in the list with their counts: two cut downloads, one cut JSON answer and
    // one malformed one.
    QCOMPARE(rules.size(), 4);
    for (const QJsonValue &rule : rules) {
        QCOMPARE(rule.toObject().value("hits").toInt(), 1);
        QCOMPARE(rule.toObject().value("remaining").toInt(), 0);
    }
    // The malformed rule is still listed but has no uses left, so the same path gives the real
    // tree again.
    QCOMPARE(_server->request("GET", "/api/users/user-tester/folders", {}, _token)
                 .json()
                 .object()
                 .value("ID")
                 .toString(),
             ReferenceServer::testRootFolderId());
}

void TestReferenceServerFaults::delayedAnswerDoesNotHoldOthersBack() {
    // Four seconds leave ample time for the search below to be answered while this request is
    // still held back.
    _server->injectFault({{"path", "/api/info"}, {"delayMs", 4000}});
    std::unique_ptr<QNetworkReply> delayed(getWithToken("/api/info"));
    // Once the server has seen the delayed request, another one is answered while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(_server->requestCount("/api/info"), 1, 10000);
    QCOMPARE(_server->request("GET", "/api/songs/search?q=blue", {}, _token).status, 200);
    // Without this check the search might have been answered after the delay, which would prove
    // nothing.
    QVERIFY(!delayed->isFinished());
    QCoro::waitFor(finished(delayed.get()));
    QCOMPARE(delayed->error(), QNetworkReply::NoError);
    // The delay only puts the answer off; what arrives in the end is the server's real one.
    QCOMPARE(QJsonDocument::fromJson(delayed->readAll()).object().value("version").toString(),
             QStringLiteral("1.4.2-reference"));

    // A client that gives up while the answer is delayed does not upset the server.
    _server->injectFault({{"path", "/api/info"}, {"delayMs", 500}});
    std::unique_ptr<QNetworkReply> abandoned(getWithToken("/api/info"));
    QTRY_COMPARE_WITH_TIMEOUT(_server->requestCount("/api/info"), 2, 10000);
    // Aborted only after the request count has reached 2, the first delayed request being number
    // one. An earlier abort could stop the request before the server ever saw it.
    abandoned->abort();
    // Wait until the server has produced the answer that no one takes any more.
    QTRY_VERIFY_WITH_TIMEOUT(_server->requestLog().at(1).toObject().contains("status"), 10000);
    QCOMPARE(_server->request("GET", "/api/info", {}, _token).status, 200);
}

void TestReferenceServerFaults::paddedAndDrippedAnswers() {
    // Padding: blanks after the real body, counted in the announced length; JSON stays valid.
    const QByteArray info = _server->request("GET", "/api/info", {}, _token).body;
    // 100000 blanks make a small answer large without changing its meaning, as JSON allows white
    // space after the value.
    _server->injectFault({{"path", "/api/info"}, {"padBytes", 100000}});
    const ServerReply padded = _server->request("GET", "/api/info", {}, _token);
    QVERIFY(padded.complete);
    QCOMPARE(padded.body, info + QByteArray(100000, ' '));
    QCOMPARE(padded.header("content-length").toLongLong(), info.size() + 100000);
    QVERIFY(QJsonDocument::fromJson(padded.body).isObject());

    // A file the same way.
    const QByteArray whole = fixture("audio/melody.flac");
    _server->injectFault({{"path", "/api/songs/download/*"}, {"padBytes", 10}});
    QCOMPARE(_server->request("GET", "/api/songs/download/file-flac", {}, _token).body,
             whole + QByteArray(10, ' '));

    // A drip: the whole file, announced in full, one slice every so often.
    _server->injectFault({{"path", "/api/songs/download/*"}, {"dripBytes", 30000}, {"dripEveryMs", 100}});
    QElapsedTimer clock;
    clock.start();
    const ServerReply dripped = _server->request("GET", "/api/songs/download/file-flac", {}, _token);
    // Slices are a matter of timing only: length and content must be those of an ordinary
    // download.
    QVERIFY(dripped.complete);
    QCOMPARE(dripped.header("content-length").toLongLong(), whole.size());
    QCOMPARE(dripped.body, whole);
    // Rounded up, so that a last partial slice counts: 100000 bytes make 4 slices. Between 4
    // slices lie 3 pauses of 100 ms, and less 5 % that is at least 285 ms.
    const qint64 slices = (whole.size() + 29999) / 30000;
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= (slices - 1) * 100 * 95 / 100, qPrintable(QString::number(clock.elapsed())));
}

// Each row breaks one demand on a rule, the rest of it being in order, so that a refusal can be
// put down to that one point.
void TestReferenceServerFaults::faultRulesAreChecked_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not an object") << QByteArray("[1]");
    QTest::newRow("no path") << toJson({{"status", 500}});
    QTest::newRow("unknown key") << toJson({{"path", "/x"}, {"status", 500}, {"colour", "red"}});
    QTest::newRow("status out of range") << toJson({{"path", "/x"}, {"status", 99}});
    QTest::newRow("negative delay") << toJson({{"path", "/x"}, {"delayMs", -5}});
    QTest::newRow("negative stall point") << toJson({{"path", "/x"}, {"stallAfter", -1}});
    QTest::newRow("body without status") << toJson({{"path", "/x"}, {"body", "x"}});
    // A path alone is well formed but would have no effect, so it is refused rather than silently
    // kept.
    QTest::newRow("does nothing") << toJson({{"path", "/x"}});
    QTest::newRow("unknown transfer") << toJson({{"path", "/x"}, {"transfer", "carrier pigeon"}});
    QTest::newRow("negative padding") << toJson({{"path", "/x"}, {"padBytes", -1}});
    // A slice size needs its interval: "dripBytes" without "dripEveryMs" is refused.
    QTest::newRow("drip without a pace") << toJson({{"path", "/x"}, {"dripBytes", 10}});
    QTest::newRow("drip of nothing") << toJson({{"path", "/x"}, {"dripBytes", 0}, {"dripEveryMs", 10}});
}

void TestReferenceServerFaults::faultRulesAreChecked() {
    QFETCH(QByteArray, body);
    const ServerReply reply = _server->request("POST", "/_control/faults", body);
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.json().object().value("message").isString());
    // A refused rule must leave no trace, or it could still touch later requests.
    QCOMPARE(_server->request("GET", "/_control/faults").json().array().size(), 0);
}

void TestReferenceServerFaults::controlEndpointsIgnoreFaults() {
    // The star reaches across slashes, so this one rule covers every ordinary path, with no limit
    // on its uses.
    _server->injectFault({{"path", "*"}, {"status", 500}, {"times", 0}});
    QCOMPARE(_server->request("GET", "/api/info", {}, _token).status, 500);
    // Were the control paths covered as well, a rule like this could never be looked at or cleared
    // again.
    QCOMPARE(_server->request("GET", "/_control/faults").status, 200);
    _server->clearFaults();
    QCOMPARE(_server->request("GET", "/api/info", {}, _token).status, 200);
}

void TestReferenceServerFaults::downloadModes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("viaOption"); // set at start-up instead of through the control endpoint
    QTest::newRow("length") << "length" << false;
    QTest::newRow("chunked") << "chunked" << false;
    QTest::newRow("gzip") << "gzip" << false;
    QTest::newRow("chunked from the command line") << "chunked" << true;
}

void TestReferenceServerFaults::downloadModes() {
    QFETCH(QString, mode);
    QFETCH(bool, viaOption);
    if (viaOption) {
        // Takes the place of the server init() started. The new one knows nothing of the old
        // login, so a fresh token is fetched below.
        _server = std::make_unique<ReferenceServer>(
            ReferenceServer::Options{{}, {}, true, {QStringLiteral("--download-mode"), mode}});
        QVERIFY(_server->start());
        _token = _server->login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    } else {
        // The answer carries the setting as it now stands, which shows the mode was taken over
        // before any download starts.
        QCOMPARE(_server->setConfig({{"downloadMode", mode}}).value("downloadMode").toString(), mode);
    }
    const QByteArray whole = fixture("audio/melody.wav");
    // Two empty arrays would compare equal, so an unreadable fixture has to be caught first.
    QVERIFY(!whole.isEmpty());

    const ServerReply raw = _server->request("GET", "/api/songs/download/file-wav", {}, _token);
    QCOMPARE(raw.status, 200);
    QVERIFY(raw.complete);
    // Only a chunked answer goes without a length; a gzip one announces its length like a plain
    // one.
    QCOMPARE(raw.header("content-length").isEmpty(), mode == QLatin1String("chunked"));
    QCOMPARE(raw.header("transfer-encoding") == "chunked", mode == QLatin1String("chunked"));
    QCOMPARE(raw.header("content-encoding") == "gzip", mode == QLatin1String("gzip"));
    // The raw body is still compressed here, so it is known by the two bytes every gzip stream
    // starts with and by being smaller than the file.
    if (mode == QLatin1String("gzip"))
        QVERIFY(raw.body.startsWith("\x1f\x8b") && raw.body.size() < whole.size());
    else
        QCOMPARE(raw.body, whole);

    // A real HTTP client gets the file's own bytes in every mode.
    std::unique_ptr<QNetworkReply> reply(getWithToken("/api/songs/download/file-wav"));
    QCoro::waitFor(finished(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // Qt's client joins the chunks and unpacks gzip by itself, since the request sets no
    // Accept-Encoding of its own.
    QCOMPARE(reply->readAll(), whole);
}

void TestReferenceServerFaults::badRequestsGetAJsonMessage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // For requests the server can read to their end and might keep the connection open after:
    // asking for the close lets rawExchange() return at once instead of waiting out its ten
    // seconds.
    const QByteArray close = "Connection: close\r\n";
    QTest::newRow("garbage") << QByteArray("GARBAGE\r\n\r\n") << 400;
    QTest::newRow("unknown protocol") << QByteArray("GET /api/info HTTP/2.0\r\n\r\n") << 400;
    QTest::newRow("relative target") << QByteArray("GET api/info HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("header without colon")
        << QByteArray("GET /api/info HTTP/1.1\r\nBroken header\r\n\r\n") << 400;
    QTest::newRow("bad length") << QByteArray("POST /api/mails HTTP/1.1\r\nContent-Length: ten\r\n\r\n")
                                << 400;
    // Refused on the announced length alone, as no body is ever sent; the number is also too large
    // for 32 bits.
    QTest::newRow("huge length") << QByteArray(
                                        "POST /api/mails HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n")
                                 << 413;
    QTest::newRow("chunked request body")
        << QByteArray("POST /api/mails HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 501;
    // One header line of over 71680 bytes, which is refused although its form is correct.
    QTest::newRow("huge header") << "GET /api/info HTTP/1.1\r\nX-Pad: " + QByteArray(70 * 1024, 'a') +
                                        "\r\n\r\n"
                                 << 431;
    // The length is right, so the request itself is sound and only the JSON inside it is broken.
    QTest::newRow("broken JSON") << "POST /api/users/login HTTP/1.1\r\n" + close +
                                        "Content-Length: 1\r\n\r\n{"
                                 << 400;
    // 200000 opening brackets, announced correctly. The nesting must end in an ordinary 400, not
    // in a parser running out of stack.
    QTest::newRow("deeply nested JSON") << "POST /api/users/login HTTP/1.1\r\n" + close +
                                               "Content-Length: 200000\r\n\r\n" + QByteArray(200000, '[')
                                        << 400;
    // The path exists but not for PUT, hence 405; the unknown path in the next row gives 404.
    QTest::newRow("wrong method") << "PUT /api/info HTTP/1.1\r\n" + close + "\r\n" << 405;
    QTest::newRow("unknown path") << "GET /nothing/here HTTP/1.1\r\n" + close + "\r\n" << 404;
    QTest::newRow("user path without user") << "GET /api/users//folders HTTP/1.1\r\n" + close + "\r\n" << 404;
    // The request carries no token, so the missing login is answered rather than the broken
    // escapes in the path.
    QTest::newRow("bad percent-encoding") << "GET /api/songs/download/%ZZ%00 HTTP/1.1\r\n" + close + "\r\n"
                                          << 401;
}

void TestReferenceServerFaults::badRequestsGetAJsonMessage() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    const QByteArray answer = rawExchange(_server->port(), bytes);
    QCOMPARE(statusOf(answer), status);
    // The body starts after the blank line, whose four bytes are skipped.
    const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    QVERIFY2(QJsonDocument::fromJson(body).object().value("message").isString(), body.constData());
    // The server is still there and well.
    QCOMPARE(_server->request("GET", "/api/info", {}, _token).status, 200);
}

// All three requests go out in one write, before any answer is read. Only the last asks for a
// close, so the server has to keep the connection through the first two, and rawExchange() ends
// after the third.
void TestReferenceServerFaults::keepAliveAnswersPipelinedRequestsInOrder() {
    const QByteArray auth = "Authorization: Bearer " + _token.toUtf8() + "\r\n";
    const QByteArray requests = "GET /api/info HTTP/1.1\r\n" + auth + "\r\n" +
                                "GET /api/songs/search?q=zzz HTTP/1.1\r\n" + auth + "\r\n" +
                                "GET /api/nothing HTTP/1.1\r\n" + auth + "Connection: close\r\n\r\n";
    const QByteArray answer = rawExchange(_server->port(), requests);
    QCOMPARE(answer.count("HTTP/1.1 "), 3);
    const qsizetype first = answer.indexOf("HTTP/1.1 200");
    // The second answer is a 200 like the first, so it is found by its body instead: a search
    // without hits gives an empty array.
    const qsizetype empty = answer.indexOf("[]");
    const qsizetype last = answer.indexOf("HTTP/1.1 404");
    // At position 0, so nothing stands before the first answer.
    QVERIFY(first == 0);
    QVERIFY(empty > first && last > empty);
}

QTEST_GUILESS_MAIN(TestReferenceServerFaults)
#include "test_reference_server_faults.moc"
