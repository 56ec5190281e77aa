#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalSocket;

namespace orvelle::platform {

struct DiscordActivityButton {
    QString label;
    QString url;
};

// A Rich Presence activity. Times are milliseconds since the Unix epoch; absent fields are left out.
struct DiscordActivity {
    enum class Type { playing = 0, streaming = 1, listening = 2, watching = 3, competing = 5 };

    Type type = Type::playing;
    std::optional<QString> details;
    std::optional<QString> state;
    std::optional<qint64> startTimestamp;
    std::optional<qint64> endTimestamp;
    std::optional<QString> largeImage;
    std::optional<QString> largeText;
    std::optional<QString> smallImage;
    std::optional<QString> smallText;
    QList<DiscordActivityButton> buttons;

    [[nodiscard]] QJsonObject toJson() const;
};

// Client of the Discord desktop app's local IPC socket. Optional by nature: every failure goes to
// the debug log and leaves the client disconnected; nothing is thrown.
class DiscordRpc : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)

public:
    // Frame opcodes of the IPC protocol.
    enum class Opcode : quint32 { handshake = 0, frame = 1, close = 2, ping = 3, pong = 4 };

    explicit DiscordRpc(QObject *parent = nullptr);
    ~DiscordRpc() override;

    void initialize(const QString &applicationId);
    [[nodiscard]] bool isInitialized() const { return !_applicationId.isEmpty(); }

    // Tries the sockets in turn until one answers the handshake with READY. True when connected.
    QCoro::Task<bool> connectToDiscord();
    [[nodiscard]] bool isConnected() const { return _connected; }

    // Sent without waiting for an answer; ignored (and logged) while not connected.
    void setActivity(const DiscordActivity &activity);
    void clearActivity();

    void disconnectFromDiscord();
    // Disconnects and forgets the application id.
    void dispose();

    // Where the Discord app may listen, in the order tried: discord-ipc-0…9 in the runtime folder
    // (then TMPDIR, TMP, TEMP, /tmp) and in its Flatpak and Snap sub-folders.
    [[nodiscard]] static QStringList candidateSocketPaths();

    // One frame as it goes on the wire.
    [[nodiscard]] static QByteArray encodeFrame(Opcode opcode, const QByteArray &json);

    // Reading what the socket delivered: the first whole frame is taken off the front of `buffer`
    // into `frame`. An incomplete frame leaves the buffer as it was; an oversized one ends the link.
    struct Frame {
        quint32 opcode = 0;
        QByteArray payload;
    };
    enum class Take { frame, incomplete, oversized };
    static Take takeFrame(QByteArray &buffer, Frame &frame);
    // The "evt" of a message frame's payload (empty when it has none); nullopt with `error` set
    // when the payload is not JSON.
    [[nodiscard]] static std::optional<QString> frameEvent(const QByteArray &payload, QString *error);

Q_SIGNALS:
    void connectedChanged(bool connected);
    // Internal: the handshake was answered.
    void readyReceived();

private:
    void onReadyRead();
    void onSocketGone();
    void send(Opcode opcode, const QJsonObject &payload);
    void sendCommand(const QString &command, const QJsonObject &args);
    void setConnected(bool connected);
    void dropSocket();

    QString _applicationId;
    QLocalSocket *_socket = nullptr;
    QByteArray _buffer;
    bool _connecting = false;
    bool _connected = false;
};

} // namespace orvelle::platform
