#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <QFile>

class QTcpServer;
class QTimer;
class QTcpSocket;

namespace orvelle::refserver {

// One parsed request. Header names are kept lower-case; repeated headers are joined with ", ".
struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QString path;         // percent-decoded
    QStringList segments; // path split on '/', each segment decoded on its own
    QByteArray rawQuery;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    [[nodiscard]] QByteArray header(const QByteArray &lowerName) const;
    // Form-style decoding: '+' is a blank, then percent-decoding. Returns a null string when absent.
    [[nodiscard]] QString queryValue(const QString &key) const;
};

// What the bytes buffered on a connection hold so far.
struct RequestParse {
    enum class Outcome { Incomplete, Request, Fault };
    Outcome outcome = Outcome::Incomplete;
    HttpRequest request;             // Request: without its peer
    bool closeAfterResponse = false; // Request
    int status = 0;                  // Fault: the answer's status and message
    QString message;
};

// Takes the first whole request off the front of `buffer`. Incomplete leaves the buffer as it
// was; a Fault leaves it to the caller, since the connection answers and closes.
RequestParse takeRequest(QByteArray &buffer);

enum class Transfer { Length, Chunked, Gzip };

struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString filePath;       // when set, the body is streamed from this file instead
    qint64 fileOffset = 0;  // of filePath: the first byte sent
    qint64 fileLength = -1; // of filePath: how many bytes from fileOffset, or -1 for the rest
    Transfer transfer = Transfer::Length;

    // Shaping used by fault injection.
    bool closeWithoutAnswer = false;
    qint64 truncateAfter = -1; // send only this many body bytes, then close
    qint64 stallAfter = -1;    // send only this many body bytes, then hold the connection open silently
    bool truncateHalf = false; // send the first half of the (encoded) body, then close
    qint64 padBytes = 0;       // blanks appended to the body (before encoding)
    qint64 dripBytes = 0;      // with dripEveryMs: the body goes out this many bytes at a time
    int dripEveryMs = 0;

    void addHeader(const QByteArray &name, const QByteArray &value) {
        headers.append(qMakePair(name, value));
    }

    static HttpResponse json(int status, const QByteArray &json);
    static HttpResponse message(int status, const QString &message);
    static HttpResponse empty(int status);
};

// Decides how to answer one request. It may answer later: `respond` must be called exactly once,
// also after a delay; a connection that went away in between drops the answer.
using Responder = std::function<void(HttpResponse)>;
using RequestHandler = std::function<void(const HttpRequest &, Responder)>;

class HttpConnection;

// A small HTTP/1.1 server on the Qt event loop: keep-alive, pipelined requests answered in order,
// Content-Length request bodies, and streamed file answers with or without a length.
class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(RequestHandler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;

    static constexpr qint64 maxHeaderBytes = 64 * 1024;
    static constexpr qint64 maxBodyBytes = 16 * 1024 * 1024;

private:
    void acceptConnections();

    QTcpServer *_server;
    RequestHandler _handler;
};

class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, RequestHandler handler, QObject *parent);

private:
    void onReadyRead();
    void processBuffer();
    void dispatch(HttpRequest request);
    void failRequest(int status, const QString &message);
    void send(HttpResponse response);
    void pumpFile();
    void drip();
    void finishResponse();
    void writeBody(const QByteArray &data);
    void closeConnection();

    QTcpSocket *_socket;
    RequestHandler _handler;
    QByteArray _buffer;
    bool _busy = false;
    bool _closeAfterResponse = false;
    bool _closing = false;
    quint64 _generation = 0;

    // Streaming state of the answer being sent.
    std::unique_ptr<QFile> _file;
    qint64 _fileRemaining = -1; // bytes of _file still to send, or -1 for up to its end
    bool _chunked = false;
    qint64 _bodyBudget = -1;     // bytes still allowed before a cut, or -1 for no cut
    bool _stallAtBudget = false; // at the cut the connection stays open instead of closing
    bool _stalled = false;       // nothing more is ever sent on this connection
    QByteArray _dripping;        // what a dripped answer has still to send
    qint64 _dripBytes = 0;
    QTimer *_dripTimer = nullptr;
};

} // namespace orvelle::refserver
