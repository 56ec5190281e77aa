#pragma once

#include <QTcpServer>
#include <QTcpSocket>

namespace orvelle::test {

// Takes every connection and holds it without reading or answering, like a server that drops
// packets after the handshake.
class SilentServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

    [[nodiscard]] int taken() const { return _taken; }

protected:
    void incomingConnection(qintptr handle) override {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        ++_taken;
    }

private:
    int _taken = 0;
};

} // namespace orvelle::test
