/*
 * Runs the reference server as a child process and talks to it with blocking HTTP exchanges that
 * need no event loop. start() launches it on a free port and reads that port from the first line
 * of output; the requests depend on it until stop() sets it back to 0. Each exchange uses a new
 * connection, and control() builds on request() to reach the server's switches for faults, mails,
 * logs, settings and tokens. Nothing throws: start() returns false with a text in errorString(),
 * and an exchange without a usable answer returns the reply as it was default-constructed.
 */
#include "reference_server_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>

namespace orvelle::test {

namespace {

// Applied twice in start(), to the launch and then to the port line, so a start can take up to
// double this time. The exchange limit likewise covers connecting and reading separately.
constexpr int startTimeoutMs = 20000;
constexpr int exchangeTimeoutMs = 30000;

// Decodes a chunked body; `complete` is false when the terminating chunk never came.
QByteArray dechunk(const QByteArray &raw, bool *complete) {
    // For "5\r\nhello\r\n0\r\n\r\n" the size line gives 5, the text is copied, pos moves on by 5 +
    // 2 to the next size line, and the 0 there ends the body. Broken or cut input returns what was
    // read so far.
    QByteArray out;
    qsizetype pos = 0;
    *complete = false;
    while (pos < raw.size()) {
        const qsizetype lineEnd = raw.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return out;
        bool ok = false;
        // Sizes are hexadecimal, and an extension may follow after a semicolon, which is cut off.
        const qint64 size = raw.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return out;
        pos = lineEnd + 2;
        if (size == 0) {
            *complete = true;
            return out;
        }
        // The chunk or its closing line break has not fully arrived. The part that came is kept,
        // and `complete` stays false.
        if (raw.size() - pos < size + 2) {
            out.append(raw.mid(pos));
            return out;
        }
        out.append(raw.mid(pos, size));
        pos += size + 2;
    }
    return out;
}

} // namespace

// Names are compared as they are. request() stores them in lower case, so the argument must be
// lower case too. The first match wins, and a missing header gives an empty value.
QByteArray ServerReply::header(const QByteArray &lowerName) const {
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

ReferenceServer::ReferenceServer()
    : ReferenceServer(Options{}) {}

ReferenceServer::ReferenceServer(Options options)
    : _options(std::move(options)) {}

// Ends the child, so no server outlives its object.
ReferenceServer::~ReferenceServer() {
    stop();
}

QString ReferenceServer::testUserId() {
    return QStringLiteral("user-tester");
}

QString ReferenceServer::testUserName() {
    return QStringLiteral("tester");
}

QString ReferenceServer::testPassword() {
    return QStringLiteral("orvelle-test-pass");
}

QString ReferenceServer::testRootFolderId() {
    return QStringLiteral("folder-root-tester");
}

QString ReferenceServer::otherUserId() {
    return QStringLiteral("user-other");
}

QString ReferenceServer::otherUserName() {
    return QStringLiteral("other");
}

QString ReferenceServer::otherPassword() {
    return QStringLiteral("other-user-pass");
}

QString ReferenceServer::fixturesDir() {
    return QStringLiteral(ORVELLE_FIXTURES_DIR);
}

// A missing or unreadable manifest gives an empty object, the same as an empty one.
QJsonObject ReferenceServer::fixtureManifest() {
    QFile file(fixturesDir() + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool ReferenceServer::start() {
    // Makes a second start() a restart, with a new process and in general another port.
    stop();
    const QString program = QStringLiteral(ORVELLE_REFERENCE_SERVER);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        _error = QStringLiteral("the reference server was not built");
        return false;
    }
    const QString seed =
        _options.seedFile.isEmpty() ? fixturesDir() + QStringLiteral("/seed_test.json") : _options.seedFile;
    // Without a media folder the one holding the seed is used, so a custom seed brings its own
    // folder and not the fixtures.
    const QString media = _options.mediaDir.isEmpty() ? QFileInfo(seed).absolutePath() : _options.mediaDir;
    // Port 0 lets the system pick a free one, so test programs running side by side do not
    // collide.
    QStringList args{QStringLiteral("--port"),  QStringLiteral("0"),
                     QStringLiteral("--seed"),  seed,
                     QStringLiteral("--media"), media};
    if (!_options.requireAuth)
        args << QStringLiteral("--no-require-auth");
    args << _options.extraArgs;

    _process = std::make_unique<QProcess>();
    // Error output goes straight to the test's own, which leaves standard output free for the port
    // line.
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process->start(program, args);
    if (!_process->waitForStarted(startTimeoutMs)) {
        _error = QStringLiteral("cannot start %1: %2").arg(program, _process->errorString());
        _process.reset();
        return false;
    }
    const QDeadlineTimer deadline(startTimeoutMs);
    // Waits for a whole line, because a first read may deliver just part of it.
    while (!_process->canReadLine()) {
        if (_process->state() == QProcess::NotRunning || deadline.hasExpired() ||
            !_process->waitForReadyRead(int(deadline.remainingTime()))) {
            // The line may have come in together with the exit or the timeout, so it is looked for
            // once more before giving up.
            if (_process->canReadLine())
                break;
            _error = QStringLiteral("the reference server did not report its port");
            stop();
            return false;
        }
    }
    const QString line = QString::fromUtf8(_process->readLine()).trimmed();
    // Anchored at both ends, so a line with more or other text is reported as an error and no
    // wrong port is taken from it.
    static const QRegularExpression portPattern(
        QStringLiteral("^Listening on http://127\\.0\\.0\\.1:(\\d+)$"));
    const QRegularExpressionMatch match = portPattern.match(line);
    if (!match.hasMatch()) {
        _error = QStringLiteral("unexpected first line from the reference server: %1").arg(line);
        stop();
        return false;
    }
    _port = static_cast<quint16>(match.captured(1).toUInt());
    return true;
}

// Asks the process to end and kills it if it is still there after 5 s. Calling this with nothing
// running is harmless, which start() and the destructor rely on.
void ReferenceServer::stop() {
    if (_process) {
        _process->terminate();
        if (!_process->waitForFinished(5000)) {
            _process->kill();
            _process->waitForFinished(5000);
        }
        _process.reset();
    }
    _port = 0;
}

quint16 ReferenceServer::port() const {
    return _port;
}

QString ReferenceServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString ReferenceServer::errorString() const {
    return _error;
}

ServerReply ReferenceServer::request(const QByteArray &method, const QString &pathAndQuery,
                                     const QByteArray &body, const QString &token,
                                     const QByteArray &contentType) {
    ServerReply reply;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), _port);
    if (!socket.waitForConnected(exchangeTimeoutMs))
        return reply;

    QByteArray head = method + ' ' + QUrl(pathAndQuery).toEncoded() + " HTTP/1.1\r\n";
    // Closing the connection after the answer is what ends the read loop below, so this header
    // must stay.
    head += "Host: 127.0.0.1:" + QByteArray::number(_port) + "\r\nConnection: close\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    // These methods announce their length even for an empty body, as "Content-Length: 0", so the
    // server knows that nothing follows.
    if (!body.isEmpty() || method == "POST" || method == "PATCH" || method == "PUT") {
        head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    socket.write(head + "\r\n" + body);

    QByteArray raw;
    const QDeadlineTimer deadline(exchangeTimeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(deadline.remainingTime())))
            raw += socket.readAll();
    }
    // Picks up bytes that arrived together with the close, after the loop had ended.
    raw += socket.readAll();

    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return reply;
    // Splitting at the line feed leaves a carriage return on the lines; the trimming below removes
    // it.
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2)
        return reply;
    reply.status = statusLine[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The first colon separates name and value, so later colons stay in the value. Lines
        // without a name are skipped.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.append(
                qMakePair(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()));
    }
    const QByteArray payload = raw.mid(headerEnd + 4);
    if (reply.header("transfer-encoding").toLower() == "chunked") {
        reply.body = dechunk(payload, &reply.complete);
    } else {
        const QByteArray length = reply.header("content-length");
        reply.body = payload;
        // Without a length the end of the connection ends the body, so it counts as complete. With
        // a length of 10 and 7 bytes received, it does not.
        reply.complete = length.isEmpty() || payload.size() == length.toLongLong();
    }
    return reply;
}

ServerReply ReferenceServer::control(const QByteArray &method, const QString &path, const QByteArray &body) {
    return request(method, QStringLiteral("/_control/") + path, body);
}

// Returns an empty token when the login is refused. request() sends no Authorization header for an
// empty token, so later calls would go out as anonymous.
QString ReferenceServer::login(const QString &user, const QString &password) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("username"), user}, {QStringLiteral("password"), password}})
            .toJson(QJsonDocument::Compact);
    const ServerReply reply = request("POST", QStringLiteral("/api/users/login"), body);
    if (reply.status != 200)
        return {};
    return reply.json().object().value(QLatin1String("token")).toString();
}

void ReferenceServer::injectFault(const QJsonObject &fault) {
    const ServerReply reply = control("POST", QStringLiteral("faults"), QJsonDocument(fault).toJson());
    // A refusal is logged as a warning and the test goes on without the fault, so this message is
    // the clue when an expected failure does not happen.
    if (reply.status != 201)
        qWarning("injectFault refused (%d): %s", reply.status, reply.body.constData());
}

void ReferenceServer::clearFaults() {
    control("DELETE", QStringLiteral("faults"));
}

QJsonArray ReferenceServer::mails() {
    return control("GET", QStringLiteral("mails")).json().array();
}

void ReferenceServer::clearMails() {
    control("DELETE", QStringLiteral("mails"));
}

QJsonArray ReferenceServer::requestLog() {
    return control("GET", QStringLiteral("requests")).json().array();
}

// Counts by prefix: "/api/users" also matches "/api/users/login". Call resetRequestLog() first to
// count from a certain point.
int ReferenceServer::requestCount(const QString &pathPrefix) {
    int count = 0;
    const QJsonArray log = requestLog();
    for (const QJsonValue &entry : log) {
        if (entry.toObject().value(QLatin1String("path")).toString().startsWith(pathPrefix))
            ++count;
    }
    return count;
}

void ReferenceServer::resetRequestLog() {
    control("DELETE", QStringLiteral("requests"));
}

// Returns the server's answer, or an empty object with a warning when the change was refused.
QJsonObject ReferenceServer::setConfig(const QJsonObject &patch) {
    const ServerReply reply = control("PATCH", QStringLiteral("config"), QJsonDocument(patch).toJson());
    if (reply.status != 200) {
        qWarning("setConfig refused (%d): %s", reply.status, reply.body.constData());
        return {};
    }
    return reply.json().object();
}

void ReferenceServer::revokeTokens() {
    control("DELETE", QStringLiteral("tokens"));
}

} // namespace orvelle::test
