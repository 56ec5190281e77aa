/*
 * Accepts TCP connections, cuts HTTP requests out of the bytes they carry and writes back the
 * answers a handler supplies. Each socket gets an HttpConnection that buffers input, lets
 * takeRequest remove one whole request, dispatches it and sends the response once the responder is
 * called. `_busy` allows one request in flight per connection; finishResponse clears it and parses
 * again, so pipelined requests keep their order. Bodies leave in one write, in file chunks paced
 * by bytesWritten, or in timed pieces, and they pass through writeBody, where cuts and stalls
 * happen.
 */
#include "http_server.h"

#include "gzip.h"
#include "platform/http/reason_phrase.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace orvelle::refserver {

namespace {

constexpr qint64 fileChunkBytes = 64 * 1024;
// pumpFile stops reading once this much waits in the socket, so a slow client ties up about 256
// KiB plus one 64 KiB chunk, however large the file is.
constexpr qint64 socketHighWater = 256 * 1024;

QByteArray reasonPhrase(int status) {
    const std::string_view phrase = platform::reasonPhrase(status);
    if (!phrase.empty())
        return QByteArray(phrase.data(), qsizetype(phrase.size()));
    return status >= 200 && status < 300 ? "Success" : "Status";
}

// The plus is replaced before percent-decoding, so an encoded one survives: as a query value
// "a+b%2Bc" becomes "a b+c".
QString decodeComponent(QByteArray raw, bool plusIsBlank) {
    if (plusIsBlank)
        raw.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

// Response headers keep the case their creator chose, so the names are lowered for the comparison;
// `lowerName` must already be lower-case.
bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &lowerName) {
    for (const auto &h : headers) {
        if (h.first.toLower() == lowerName)
            return true;
    }
    return false;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &lowerName) const {
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

// The first pair with a matching name wins. "q" and "q=" both give an empty but non-null string,
// so a caller can tell a blank value from a missing key.
QString HttpRequest::queryValue(const QString &key) const {
    if (rawQuery.isEmpty())
        return {};
    const QList<QByteArray> pairs = rawQuery.split('&');
    for (const QByteArray &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        if (decodeComponent(name, true) != key)
            continue;
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1), true);
        return value.isNull() ? QStringLiteral("") : value;
    }
    return {};
}

HttpResponse HttpResponse::json(int status, const QByteArray &json) {
    HttpResponse r;
    r.status = status;
    r.addHeader("Content-Type", "application/json");
    r.body = json;
    return r;
}

HttpResponse HttpResponse::message(int status, const QString &message) {
    return json(
        status,
        QJsonDocument(QJsonObject{{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::empty(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

// Keeps no state between calls: an incomplete request is parsed from its start again when more
// bytes arrive, which is why the buffer is shortened only once the whole request is there.
RequestParse takeRequest(QByteArray &buffer) {
    RequestParse parse;
    const auto fault = [&parse](int status, const QString &message) {
        parse.outcome = RequestParse::Outcome::Fault;
        parse.status = status;
        parse.message = message;
        return parse;
    };
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // Without the blank line the whole buffer counts as header, so a header that never ends is
        // refused here instead of growing on.
        if (buffer.size() > HttpServer::maxHeaderBytes)
            return fault(431, QStringLiteral("Request header is too large"));
        return parse;
    }
    if (headerEnd > HttpServer::maxHeaderBytes)
        return fault(431, QStringLiteral("Request header is too large"));

    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // Splitting on single blanks means that a doubled blank yields four parts and a 400. The
    // target must start with '/', so "*" and absolute URLs are refused too.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || requestLine[0].isEmpty() ||
        !requestLine[1].startsWith('/'))
        return fault(400, QStringLiteral("Malformed request line"));

    HttpRequest &request = parse.request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return fault(400, QStringLiteral("Malformed header line"));
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool merged = false;
        for (auto &h : request.headers) {
            if (h.first == name) {
                // Joining also exposes repeated lengths: two Content-Length headers of 5 become
                // "5, 5", which fails the number conversion below and gives a 400.
                h.second += ", " + value;
                merged = true;
                break;
            }
        }
        if (!merged)
            request.headers.append(qMakePair(name, value));
    }

    // Chunked request bodies are not decoded. If they were let through, the length would count as
    // 0 and the body bytes would be parsed as the next request.
    if (!request.header("transfer-encoding").isEmpty())
        return fault(501, QStringLiteral("Request bodies must carry a Content-Length"));
    qint64 contentLength = 0;
    const QByteArray lengthText = request.header("content-length");
    if (!lengthText.isEmpty()) {
        bool ok = false;
        contentLength = lengthText.toLongLong(&ok);
        if (!ok || contentLength < 0)
            return fault(400, QStringLiteral("Invalid Content-Length"));
        if (contentLength > HttpServer::maxBodyBytes)
            return fault(413, QStringLiteral("Request body is too large"));
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() - bodyStart < contentLength)
        return RequestParse{}; // wait for the rest of the body
    request.body = buffer.mid(bodyStart, contentLength);
    // Removes exactly this request: with headerEnd at 100 and a length of 10, 114 bytes go and a
    // pipelined request behind them moves to the front.
    buffer.remove(0, bodyStart + contentLength);

    const qsizetype queryStart = request.target.indexOf('?');
    const QByteArray rawPath = queryStart < 0 ? request.target : request.target.left(queryStart);
    request.rawQuery = queryStart < 0 ? QByteArray() : request.target.mid(queryStart + 1);
    const qsizetype fragment = request.rawQuery.indexOf('#');
    if (fragment >= 0)
        request.rawQuery.truncate(fragment);
    request.path = decodeComponent(rawPath, false);
    // Split before decoding, so an encoded slash stays inside its segment: "/api/a%2Fb" gives
    // "api" and "a/b", although `path` reads "/api/a/b".
    const QList<QByteArray> rawSegments = rawPath.mid(1).split('/');
    for (const QByteArray &segment : rawSegments)
        request.segments.append(decodeComponent(segment, false));

    const QByteArray connection = request.header("connection").toLower();
    const bool http10 = requestLine[2] == "HTTP/1.0";
    // HTTP/1.1 connections persist unless the client says "close"; HTTP/1.0 ones end unless it
    // asks for "keep-alive".
    parse.closeAfterResponse = connection.contains("close") || (http10 && !connection.contains("keep-alive"));
    parse.outcome = RequestParse::Outcome::Request;
    return parse;
}

HttpServer::HttpServer(RequestHandler handler, QObject *parent)
    : QObject(parent)
    , _server(new QTcpServer(this))
    , _handler(std::move(handler)) {
    connect(_server, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port) {
    return _server->listen(address, port);
}

quint16 HttpServer::port() const {
    return _server->serverPort();
}

QString HttpServer::errorString() const {
    return _server->errorString();
}

void HttpServer::acceptConnections() {
    // One newConnection signal can stand for several waiting sockets, hence the loop. The server
    // is only the parent of each connection, which deletes itself after its socket disconnects.
    while (QTcpSocket *socket = _server->nextPendingConnection())
        new HttpConnection(socket, _handler, this);
}

HttpConnection::HttpConnection(QTcpSocket *socket, RequestHandler handler, QObject *parent)
    : QObject(parent)
    , _socket(socket)
    , _handler(std::move(handler)) {
    _socket->setParent(this);
    connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pumpFile);
    connect(_socket, &QTcpSocket::disconnected, this, [this] {
        ++_generation; // an answer still being prepared has nowhere to go
        deleteLater();
    });
    // Bytes that arrived before readyRead was connected raise no new signal, so they are picked up
    // here.
    if (_socket->bytesAvailable() > 0)
        onReadyRead();
}

// While an answer is pending, bytes only pile up in `_buffer`, and finishResponse has them parsed
// later. The limit equals the largest request takeRequest accepts: 65536 header bytes, 4 for the
// blank line and 16777216 body bytes.
void HttpConnection::onReadyRead() {
    _buffer.append(_socket->readAll());
    // A client that keeps sending while its answer is pending gets cut off rather than buffered forever.
    if (_buffer.size() > HttpServer::maxHeaderBytes + HttpServer::maxBodyBytes + 4) {
        _buffer.clear();
        closeConnection();
        return;
    }
    if (!_busy)
        processBuffer();
}

void HttpConnection::processBuffer() {
    if (_busy || _closing)
        return;
    RequestParse parse = takeRequest(_buffer);
    switch (parse.outcome) {
    case RequestParse::Outcome::Incomplete:
        return;
    case RequestParse::Outcome::Fault:
        failRequest(parse.status, parse.message);
        return;
    case RequestParse::Outcome::Request:
        break;
    }
    parse.request.peer = _socket->peerAddress();
    _closeAfterResponse = parse.closeAfterResponse;
    dispatch(std::move(parse.request));
}

void HttpConnection::dispatch(HttpRequest request) {
    _busy = true;
    // The number ties the responder to this request, so an answer that comes after a disconnect,
    // or after a newer request began, is dropped. The QPointer covers a connection that is already
    // deleted.
    const quint64 generation = ++_generation;
    QPointer<HttpConnection> self(this);
    // The handler may respond before it returns, and that can send the answer and even dispatch
    // the next buffered request. So `_busy` and the generation are set first and nothing follows
    // this call.
    _handler(request, [self, generation](HttpResponse response) {
        if (!self || self->_generation != generation || self->_closing)
            return;
        self->send(std::move(response));
    });
}

// After a fault nobody can tell where the next request would start, so the rest of the buffer is
// dropped and the connection closes behind the answer.
void HttpConnection::failRequest(int status, const QString &message) {
    _busy = true;
    _closeAfterResponse = true;
    _buffer.clear();
    send(HttpResponse::message(status, message));
}

// Settles the final body first, from file or memory, then padded, then gzipped, because the head
// must state the encoded length before any body byte goes out.
void HttpConnection::send(HttpResponse response) {
    if (response.closeWithoutAnswer) {
        closeConnection();
        return;
    }

    _chunked = false;
    _file.reset();
    _bodyBudget = response.truncateAfter;
    _stallAtBudget = false;
    if (response.truncateAfter >= 0)
        _closeAfterResponse = true;
    // A stall replaces the budget set by truncateAfter. The answer announces "Connection: close",
    // yet the socket stays open once the budget is used up.
    if (response.stallAfter >= 0) {
        _bodyBudget = response.stallAfter;
        _stallAtBudget = true;
        _closeAfterResponse = true;
    }

    const bool dripped = response.dripBytes > 0 && response.dripEveryMs > 0;
    qint64 bodyLength = response.body.size();
    if (!response.filePath.isEmpty()) {
        auto file = std::make_unique<QFile>(response.filePath);
        if (!file->open(QIODevice::ReadOnly)) {
            response = HttpResponse::message(404, QStringLiteral("File is not available"));
            bodyLength = response.body.size();
        } else if (response.transfer == Transfer::Gzip || response.padBytes > 0 || dripped) {
            // Gzip, padding and dripping work on a body in memory, so the file is loaded whole
            // instead of being streamed by pumpFile.
            response.body = file->readAll();
            response.filePath.clear();
            bodyLength = response.body.size();
        } else {
            // Keeps the range inside the file: offset 900 and length 500 in a file of 1000 bytes
            // give a bodyLength of 100.
            const qint64 offset = std::clamp<qint64>(response.fileOffset, 0, file->size());
            bodyLength = response.fileLength >= 0 ? std::min(response.fileLength, file->size() - offset)
                                                  : file->size() - offset;
            file->seek(offset);
            _fileRemaining = bodyLength;
            _file = std::move(file);
        }
    }
    if (response.padBytes > 0 && !_file) {
        response.body.append(QByteArray(response.padBytes, ' '));
        bodyLength = response.body.size();
    }
    if (response.transfer == Transfer::Gzip && !_file) {
        response.body = gzipCompress(response.body);
        bodyLength = response.body.size();
        response.addHeader("Content-Encoding", "gzip");
    }
    _chunked = response.transfer == Transfer::Chunked;
    if (response.truncateHalf) {
        // Rounds down, so a body of 101 bytes is cut after 50. Content-Length still says 101,
        // which lets the client notice the cut.
        _bodyBudget = bodyLength / 2;
        _closeAfterResponse = true;
    }

    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    // HTTP allows no body with 204 and 304, so neither length nor chunked framing is announced.
    const bool bodyless = response.status == 204 || response.status == 304;
    if (!bodyless) {
        if (_chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
        if (!hasHeader(response.headers, "content-type") && bodyLength > 0)
            head += "Content-Type: application/octet-stream\r\n";
    }
    head += _closeAfterResponse ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    _socket->write(head);

    if (bodyless) {
        _file.reset();
        finishResponse();
        return;
    }
    if (_file) {
        pumpFile();
        return;
    }
    if (dripped) {
        _dripping = response.body;
        _dripBytes = response.dripBytes;
        if (!_dripTimer) {
            _dripTimer = new QTimer(this);
            connect(_dripTimer, &QTimer::timeout, this, &HttpConnection::drip);
        }
        _dripTimer->start(response.dripEveryMs);
        drip();
        return;
    }
    writeBody(response.body);
    // After a cut the closing chunk must not follow, or a chunked body would look complete to the
    // client.
    if (_closing || _stalled)
        return;
    if (_chunked)
        _socket->write("0\r\n\r\n");
    finishResponse();
}

// The budget counts body bytes, not chunk framing. With a budget of 100000 and file chunks of
// 65536, the first passes and leaves 34464; the second is cut to that size and then closes or
// stalls. Reaching the budget exactly counts as a cut too.
void HttpConnection::writeBody(const QByteArray &data) {
    if (_closing || data.isEmpty())
        return;
    QByteArray part = data;
    bool cut = false;
    if (_bodyBudget >= 0 && part.size() >= _bodyBudget) {
        part.truncate(_bodyBudget);
        cut = true;
    }
    if (_bodyBudget >= 0)
        _bodyBudget -= part.size();
    // A budget of 0 leaves an empty part, and writing that as a chunk would send size 0, the end
    // mark of a chunked body.
    if (!part.isEmpty()) {
        if (_chunked)
            _socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
        else
            _socket->write(part);
    }
    if (!cut)
        return;
    if (_stallAtBudget) {
        // The client sees a transfer that simply stops; the connection goes when it gives up.
        _stalled = true;
        // `_busy` stays set as well, so no later request on this connection is parsed.
        _file.reset();
        return;
    }
    closeConnection();
}

// Runs once from send and again whenever the socket has written something. That signal also comes
// for heads and in-memory bodies, so having no file is a normal case.
void HttpConnection::pumpFile() {
    if (!_file || _closing)
        return;
    while (_socket->bytesToWrite() < socketHighWater) {
        const qint64 want =
            _fileRemaining >= 0 ? std::min<qint64>(fileChunkBytes, _fileRemaining) : fileChunkBytes;
        const QByteArray chunk = want > 0 ? _file->read(want) : QByteArray();
        if (_fileRemaining >= 0)
            _fileRemaining -= chunk.size();
        if (chunk.isEmpty()) {
            // Released before finishResponse, which may start the next answer and give `_file` a
            // new value.
            _file.reset();
            if (_chunked)
                _socket->write("0\r\n\r\n");
            finishResponse();
            return;
        }
        writeBody(chunk);
        if (_closing || _stalled)
            return;
    }
}

// Sends one piece per tick: 10 bytes with `_dripBytes` at 4 go out as 4, 4 and 2. After a cut, the
// next tick stops the timer.
void HttpConnection::drip() {
    if (_closing || _stalled) {
        _dripTimer->stop();
        return;
    }
    writeBody(_dripping.left(_dripBytes));
    _dripping.remove(0, _dripBytes);
    if (!_dripping.isEmpty() || _closing || _stalled)
        return;
    // Stopped before finishResponse, since the next answer may start within that call and need
    // this same timer.
    _dripTimer->stop();
    if (_chunked)
        _socket->write("0\r\n\r\n");
    finishResponse();
}

void HttpConnection::finishResponse() {
    if (_closeAfterResponse) {
        closeConnection();
        return;
    }
    _busy = false;
    processBuffer();
}

void HttpConnection::closeConnection() {
    if (_closing)
        return;
    // Set before disconnecting, because with nothing queued the socket may report `disconnected`
    // during the call.
    _closing = true;
    _file.reset();
    // Writes what is queued, then closes; `disconnected` deletes the connection.
    _socket->disconnectFromHost();
    // A socket that was already unconnected emits no `disconnected`, so the deletion is also
    // requested here; asking twice deletes only once.
    if (_socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

} // namespace orvelle::refserver
