#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace orvelle::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it reached the server.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    HeaderList headers;
    QByteArray body;

    [[nodiscard]] QByteArray path() const;
    [[nodiscard]] QByteArray query() const;
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
};

// What the server sends back for a request, including deliberate faults.
struct CannedAnswer {
    enum class Framing {
        Length,  // Content-Length
        Chunked, // Transfer-Encoding: chunked
        Close,   // no length: the end of the connection ends the body
    };

    int status = 200;
    std::optional<QByteArray> reason; // absent: the usual phrase for the status; empty: none
    HeaderList headers;
    QByteArray body;
    Framing framing = Framing::Length;
    // Stop after this many body bytes (the headers still announce all of it) and close the connection.
    qint64 cutAfter = -1;
    // Close the connection as soon as the request is read, without any answer.
    bool dropWithoutAnswer = false;
    // Send the body in pieces of this size, one per event loop turn once the previous one is out.
    qint64 pieceSize = 0;

    static CannedAnswer json(const QByteArray &body, int status = 200);
    static CannedAnswer redirect(int status, const QByteArray &location);
};

// A small HTTP/1.1 server on 127.0.0.1 for client tests: answers from a script, records what came.
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<CannedAnswer(const RecordedRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on a free port of 127.0.0.1.
    bool listen();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:<port>"

    // The answer for one path (without query), any method. Unrouted paths go to the handler, else 404.
    void setRoute(const QByteArray &path, const CannedAnswer &answer);
    void setHandler(Handler handler) { _handler = std::move(handler); }

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return _requests; }
    void clearRequests() { _requests.clear(); }

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(Connection *connection);
    void answer(Connection *connection, const RecordedRequest &request);
    void sendNextPiece(Connection *connection);
    CannedAnswer answerFor(const RecordedRequest &request) const;

    QTcpServer *_server;
    QHash<QByteArray, CannedAnswer> _routes;
    Handler _handler;
    QList<RecordedRequest> _requests;
};

} // namespace orvelle::test
