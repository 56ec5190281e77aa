/*
 * Plays the Discord side of the local socket protocol for tests. Once listen() has opened the
 * path, arriving bytes are gathered in one buffer, cut into frames and kept both parsed and raw; a
 * handshake (opcode 0) is answered with READY unless answerHandshake is off. send() and
 * dropClient() act on the client that connected last. All of it happens in the event loop, so a
 * test has to wait before it looks.
 */
#pragma once

// A stand-in for the Discord desktop app: listens where Discord would, speaks the IPC framing and
// records every frame a client sends.

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QtEndian>

namespace orvelle::test {

class FakeDiscord : public QObject {
public:
    struct Frame {
        quint32 opcode;
        QJsonObject json;
    };

    bool answerHandshake = true;
    QList<Frame> frames;
    int connections = 0;

    bool listen(const QString &path) {
        // Removes a leftover socket file, which would make listen() fail.
        QLocalServer::removeServer(path);
        connect(&_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = _server.nextPendingConnection()) {
                ++connections;
                _client = socket;
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        return _server.listen(path);
    }

    // Needs a connected client, as _client is null until then. The header is opcode and payload
    // length, little-endian, so "{}" travels as 10 bytes.
    void send(quint32 opcode, const QByteArray &payload) {
        QByteArray frame(8, Qt::Uninitialized);
        qToLittleEndian<quint32>(opcode, frame.data());
        qToLittleEndian<quint32>(quint32(payload.size()), frame.data() + 4);
        _client->write(frame + payload);
        _client->flush();
    }

    void dropClient() {
        if (_client)
            _client->disconnectFromServer();
    }

    [[nodiscard]] QList<QByteArray> rawPayloads() const { return _raw; }

private:
    void read(QLocalSocket *socket) {
        _buffer.append(socket->readAll());
        while (_buffer.size() >= 8) {
            const auto opcode = qFromLittleEndian<quint32>(_buffer.constData());
            const auto length = qFromLittleEndian<quint32>(_buffer.constData() + 4);
            // The rest of the payload is still to come; the buffer stays as it is until the next
            // readyRead.
            if (_buffer.size() < 8 + qsizetype(length))
                return;
            const QByteArray payload = _buffer.mid(8, length);
            _buffer.remove(0, 8 + length);
            _raw.append(payload);
            frames.append({opcode, QJsonDocument::fromJson(payload).object()});
            if (opcode == 0 && answerHandshake) {
                send(1, R"({"cmd":"DISPATCH","data":{"v":1,"config":{"cdn_host":"cdn.discordapp.com"},)"
                        R"("user":{"id":"1","username":"tester"}},"evt":"READY","nonce":null})");
            }
        }
    }

    QLocalServer _server;
    QLocalSocket *_client = nullptr;
    QByteArray _buffer;
    QList<QByteArray> _raw;
};

} // namespace orvelle::test
