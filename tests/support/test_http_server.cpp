/*
 * A small HTTP/1.1 server on the loopback address that records requests and replies with prepared
 * answers, including slow, cut short or missing ones. Bytes from a socket gather in its Connection
 * until a whole request is there; the request is recorded, an answer is chosen and turned into
 * pieces, and the pieces go out one by one as the socket drains. The busy flag holds back further
 * requests on that connection while pieces wait. Everything runs on the event loop, so a client in
 * the same thread must not block it.
 */
#include "support/test_http_server.h"

#include "platform/http/reason_phrase.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace orvelle::test {

namespace {

QByteArray defaultReason(int status) {
    const std::string_view phrase = platform::reasonPhrase(status);
    // A status without a known phrase still gets a word, so the status line keeps its three parts.
    return phrase.empty() ? QByteArray("Status") : QByteArray(phrase.data(), qsizetype(phrase.size()));
}

bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// For "/a?x=1" this is "/a" and query() is "x=1"; without a question mark the whole target is the
// path and the query is empty.
QByteArray RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// Names compare without regard to case and the first of several equal ones wins. An empty optional
// means absent, unlike a header with an empty value.
std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

CannedAnswer CannedAnswer::json(const QByteArray &body, int status) {
    CannedAnswer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", "application/json"}};
    answer.body = body;
    return answer;
}

CannedAnswer CannedAnswer::redirect(int status, const QByteArray &location) {
    CannedAnswer answer;
    answer.status = status;
    answer.headers = {{"Location", location}};
    answer.body = "moved";
    return answer;
}

// One for each accepted socket, and deleted when that socket is destroyed.
struct TestHttpServer::Connection {
    QTcpSocket *socket = nullptr;
    QByteArray input;
    std::deque<QByteArray> pending; // pieces not yet handed to the socket
    bool busy = false;              // an answer is still being sent
    bool closeWhenSent = false;
};

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
    , _server(new QTcpServer(this)) {
    connect(_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen() {
    // Port 0 lets the system choose a free one, so port() and baseUrl() are of use after this
    // succeeds.
    return _server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const {
    return _server->serverPort();
}

QString TestHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void TestHttpServer::setRoute(const QByteArray &path, const CannedAnswer &answer) {
    // A second answer for the same path replaces the first.
    _routes.insert(path, answer);
}

void TestHttpServer::onNewConnection() {
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        auto *connection = new Connection{socket, {}, {}, false, false};
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] {
            if (connection->socket->bytesToWrite() == 0 && !connection->pending.empty()) {
                // One piece per event loop turn, so the client sees the body arrive over time.
                QTimer::singleShot(1, connection->socket, [this, connection] { sendNextPiece(connection); });
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The timers that use the connection have the socket as their context, so they are dropped
        // with it and do not run on a deleted connection.
        connect(socket, &QObject::destroyed, socket, [connection] { delete connection; });
    }
}

void TestHttpServer::onReadyRead(Connection *connection) {
    connection->input += connection->socket->readAll();
    // One read can bring part of a request or several at once. What is left over stays in the
    // input for a later pass.
    while (!connection->busy) {
        const qsizetype headEnd = connection->input.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        // Splitting at the line feed leaves the carriage return at each line's end; trimmed()
        // takes it off.
        const QList<QByteArray> lines = connection->input.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a colon or with nothing before it.
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (sameName(name, "Content-Length")) {
                length = value.toLongLong();
            }
        }
        // The 4 is the blank line's "\r\n\r\n". Nothing has been taken from the input yet, so the
        // head is parsed again when more bytes arrive.
        if (connection->input.size() < headEnd + 4 + length) {
            return;
        }
        request.body = connection->input.mid(headEnd + 4, length);
        connection->input.remove(0, headEnd + 4 + length);
        // Recorded before the answer is chosen, so requests that are dropped or not found are
        // listed too.
        _requests.append(request);
        answer(connection, request);
    }
}

CannedAnswer TestHttpServer::answerFor(const RecordedRequest &request) const {
    // A fixed route comes before the handler, and is looked up without the query; with neither,
    // the answer is 404.
    const auto route = _routes.constFind(request.path());
    if (route != _routes.constEnd()) {
        return *route;
    }
    if (_handler) {
        return _handler(request);
    }
    CannedAnswer missing = CannedAnswer::json(R"({"error":"not found"})", 404);
    return missing;
}

void TestHttpServer::answer(Connection *connection, const RecordedRequest &request) {
    const CannedAnswer a = answerFor(request);
    if (a.dropWithoutAnswer) {
        // Stays set, so nothing more is parsed on this connection.
        connection->busy = true;
        connection->socket->disconnectFromHost();
        return;
    }

    const QByteArray body = a.cutAfter >= 0 ? a.body.left(a.cutAfter) : a.body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' +
                      a.reason.value_or(defaultReason(a.status)) + "\r\n";
    for (const auto &[name, value] : a.headers) {
        head += name + ": " + value + "\r\n";
    }
    const bool headOnly = request.method == "HEAD";
    switch (a.framing) {
    case CannedAnswer::Framing::Length:
        // Announces the full body even when it is cut: 10 bytes with cutAfter 4 promise 10, send 4
        // and close, which the client sees as a broken transfer.
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        break;
    case CannedAnswer::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case CannedAnswer::Framing::Close:
        head += "Connection: close\r\n";
        break;
    }
    head += "\r\n";

    std::deque<QByteArray> pieces{head};
    const qint64 pieceSize = a.pieceSize > 0 ? a.pieceSize : 64 * 1024;
    // A HEAD answer carries the same framing header as the full one, but no body.
    if (!headOnly) {
        // A body of 10 bytes with pieceSize 4 gives pieces of 4, 4 and 2, after the head as a
        // piece of its own.
        for (qint64 at = 0; at < body.size(); at += pieceSize) {
            const QByteArray piece = body.mid(at, pieceSize);
            if (a.framing == CannedAnswer::Framing::Chunked) {
                // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
                pieces.push_back(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            } else {
                pieces.push_back(piece);
            }
        }
        // The zero chunk marks the end of the body; leaving it out is what makes a cut chunked
        // answer incomplete.
        if (a.framing == CannedAnswer::Framing::Chunked && a.cutAfter < 0) {
            pieces.push_back("0\r\n\r\n");
        }
    }
    // Without a piece size the head and body are joined and go out in one write.
    if (a.pieceSize <= 0) {
        QByteArray all;
        for (const QByteArray &piece : pieces) {
            all += piece;
        }
        pieces = {all};
    }

    connection->busy = true;
    // A cut answer must close, or the client would go on waiting for the rest; with Close framing
    // the end of the connection is the end of the body.
    connection->closeWhenSent = a.cutAfter >= 0 || a.framing == CannedAnswer::Framing::Close;
    connection->pending = std::move(pieces);
    sendNextPiece(connection);
}

void TestHttpServer::sendNextPiece(Connection *connection) {
    if (!connection->pending.empty()) {
        connection->socket->write(connection->pending.front());
        connection->pending.pop_front();
    }
    // The socket's bytesWritten handler calls this again once the piece has left its buffer.
    if (!connection->pending.empty()) {
        return;
    }
    // Returns with busy still set, so later input on a closing connection is not answered.
    if (connection->closeWhenSent) {
        connection->socket->disconnectFromHost(); // flushes what was written first
        return;
    }
    connection->busy = false;
    // A request that came in meanwhile is parsed on the next turn, not inside this call chain.
    QTimer::singleShot(0, connection->socket, [this, connection] { onReadyRead(connection); });
}

} // namespace orvelle::test
