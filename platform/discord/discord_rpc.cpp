/*
 * Talks to Discord over a local socket in frames of a short binary header and a JSON payload.
 * connectToDiscord() walks the candidate paths, sends the handshake and waits for readyReceived,
 * which onReadyRead() emits when it cuts a READY frame out of _buffer. After that, setActivity()
 * and clearActivity() go through sendCommand() and send() to the same socket. Ends of the link,
 * wanted or not, meet in dropSocket(), which resets _socket and _buffer and reports the change. An
 * application id must be set by initialize() before connecting.
 */
#include "platform/discord/discord_rpc.h"

#include "platform/logging.h"
#include <QCoreApplication>
#include <QCoroLocalSocket>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>
#include <QtEndian>

#include <chrono>

namespace orvelle::platform {

namespace {

using namespace std::chrono_literals;

// Two little-endian 32-bit numbers: the opcode at offset 0 and the payload length at offset 4.
constexpr qsizetype headerSize = 8;
// READY carries the user record; nothing legitimate comes near this.
constexpr quint32 maxFrameSize = 1024 * 1024;
// Discord refuses texts longer than this.
constexpr qsizetype maxTextLength = 128;

// A text of 130 UTF-16 units comes out as its first 127 plus the ellipsis, 128 in all; one of
// exactly 128 is left as it is.
QString limited(const QString &text) {
    return text.size() <= maxTextLength ? text : text.left(maxTextLength - 1) + QChar(0x2026);
}

} // namespace

QJsonObject DiscordActivity::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("type"), static_cast<int>(type));
    if (details)
        json.insert(QStringLiteral("details"), limited(*details));
    if (state)
        json.insert(QStringLiteral("state"), limited(*state));
    QJsonObject timestamps;
    if (startTimestamp)
        timestamps.insert(QStringLiteral("start"), *startTimestamp);
    if (endTimestamp)
        timestamps.insert(QStringLiteral("end"), *endTimestamp);
    if (!timestamps.isEmpty())
        json.insert(QStringLiteral("timestamps"), timestamps);
    QJsonObject assets;
    if (largeImage)
        assets.insert(QStringLiteral("large_image"), *largeImage);
    if (largeText)
        assets.insert(QStringLiteral("large_text"), limited(*largeText));
    if (smallImage)
        assets.insert(QStringLiteral("small_image"), *smallImage);
    if (smallText)
        assets.insert(QStringLiteral("small_text"), limited(*smallText));
    if (!assets.isEmpty())
        json.insert(QStringLiteral("assets"), assets);
    if (!buttons.isEmpty()) {
        QJsonArray list;
        for (const auto &button : buttons)
            list.append(
                QJsonObject{{QStringLiteral("label"), button.label}, {QStringLiteral("url"), button.url}});
        json.insert(QStringLiteral("buttons"), list);
    }
    return json;
}

DiscordRpc::DiscordRpc(QObject *parent)
    : QObject(parent) {}

DiscordRpc::~DiscordRpc() {
    dropSocket();
}

void DiscordRpc::initialize(const QString &applicationId) {
    _applicationId = applicationId;
}

QStringList DiscordRpc::candidateSocketPaths() {
    QStringList roots;
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const QString value = qEnvironmentVariable(variable);
        // Cleaned so that "/tmp/" and "/tmp" count as one root below; removeDuplicates() keeps the
        // first of equal ones, and so the order of preference.
        if (!value.isEmpty())
            roots.append(QDir::cleanPath(value));
    }
    roots.append(QStringLiteral("/tmp"));
    roots.removeDuplicates();

    QStringList paths;
    // With XDG_RUNTIME_DIR=/run/user/1000 and the other variables unset there are 2 roots, 3
    // sub-folders and 10 numbers: 60 paths, from /run/user/1000/discord-ipc-0 to
    // /tmp/snap.discord/discord-ipc-9.
    for (const QString &root : roots) {
        for (const QString &sub :
             {QString(), QStringLiteral("/app/com.discordapp.Discord"), QStringLiteral("/snap.discord")}) {
            for (int i = 0; i < 10; ++i)
                paths.append(root + sub + QStringLiteral("/discord-ipc-%1").arg(i));
        }
    }
    return paths;
}

QByteArray DiscordRpc::encodeFrame(Opcode opcode, const QByteArray &json) {
    // Left uninitialized because the two writes below fill all 8 bytes. A close frame with "{}"
    // becomes 02 00 00 00 02 00 00 00 7b 7d.
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(static_cast<quint32>(opcode), frame.data());
    qToLittleEndian<quint32>(static_cast<quint32>(json.size()), frame.data() + 4);
    frame.append(json);
    return frame;
}

QCoro::Task<bool> DiscordRpc::connectToDiscord() {
    if (_connected)
        co_return true;
    // A caller arriving during another attempt gets false at once; it does not wait for that
    // attempt's result.
    if (_connecting)
        co_return false;
    if (!isInitialized()) {
        qCDebug(lcDiscord) << "Not connecting: no application id";
        co_return false;
    }
    // This object may be deleted while the coroutine is suspended, so self is checked after each
    // wait before a member is touched.
    QPointer<DiscordRpc> self(this);
    _connecting = true;
    const QStringList paths = candidateSocketPaths();
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        auto *socket = new QLocalSocket(this);
        // The local pointer tells, after a wait, whether _socket is still this attempt's or was
        // dropped meanwhile.
        _socket = socket;
        _buffer.clear();
        connect(socket, &QLocalSocket::readyRead, this, &DiscordRpc::onReadyRead);
        socket->connectToServer(path);
        const bool reached = co_await qCoro(socket).waitForConnected(2s);
        if (!self)
            co_return false;
        if (!reached || _socket != socket) {
            qCDebug(lcDiscord) << "No Discord at" << path << socket->errorString();
            if (_socket == socket)
                dropSocket();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, this, &DiscordRpc::onSocketGone);
        send(Opcode::handshake,
             QJsonObject{{QStringLiteral("v"), 1}, {QStringLiteral("client_id"), _applicationId}});
        const auto ready = co_await qCoro(this, &DiscordRpc::readyReceived, 5s);
        if (!self)
            co_return false;
        if (ready && _socket == socket) {
            // Cleared before setConnected() emits, so slots of connectedChanged find no attempt
            // under way.
            _connecting = false;
            setConnected(true);
            qCDebug(lcDiscord) << "Connected to Discord at" << path;
            co_return true;
        }
        qCDebug(lcDiscord) << "Discord at" << path << "did not answer the handshake";
        if (_socket == socket)
            dropSocket();
    }
    _connecting = false;
    qCDebug(lcDiscord) << "Discord is not running";
    co_return false;
}

DiscordRpc::Take DiscordRpc::takeFrame(QByteArray &buffer, Frame &frame) {
    if (buffer.size() < headerSize)
        return Take::incomplete;
    const auto opcode = qFromLittleEndian<quint32>(buffer.constData());
    const auto length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // Checked on the header alone, so a huge length is refused before its payload piles up in the
    // buffer. A payload of exactly 1 MiB passes.
    if (length > maxFrameSize)
        return Take::oversized;
    // A length of 20 needs 28 bytes; with 27 the header stays in place and is read again on the
    // next call.
    if (buffer.size() < headerSize + qsizetype(length))
        return Take::incomplete;
    frame.opcode = opcode;
    frame.payload = buffer.mid(headerSize, length);
    buffer.remove(0, headerSize + length);
    return Take::frame;
}

std::optional<QString> DiscordRpc::frameEvent(const QByteArray &payload, QString *error) {
    QJsonParseError parseError{};
    // Valid JSON that is not an object gives an empty object here, so the result is an empty event
    // and not nullopt.
    const QJsonObject message = QJsonDocument::fromJson(payload, &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    return message.value(QStringLiteral("evt")).toString();
}

void DiscordRpc::onReadyRead() {
    if (!_socket)
        return;
    _buffer.append(_socket->readAll());
    Frame frame;
    // One readyRead may bring several frames or part of one; whole frames are handled in turn and
    // a remainder waits in _buffer.
    for (;;) {
        const Take taken = takeFrame(_buffer, frame);
        if (taken == Take::incomplete)
            return;
        if (taken == Take::oversized) {
            qCDebug(lcDiscord) << "Oversized frame from Discord; disconnecting";
            dropSocket();
            return;
        }
        switch (static_cast<Opcode>(frame.opcode)) {
        case Opcode::ping:
            if (_socket) {
                _socket->write(encodeFrame(Opcode::pong, frame.payload));
                _socket->flush();
            }
            break;
        case Opcode::close:
            qCDebug(lcDiscord) << "Discord closed the connection:" << frame.payload;
            dropSocket();
            return;
        case Opcode::frame: {
            QString error;
            const std::optional<QString> event = frameEvent(frame.payload, &error);
            if (!event) {
                qCDebug(lcDiscord) << "Unreadable frame from Discord:" << error;
                break;
            }
            if (*event == QLatin1String("READY"))
                Q_EMIT readyReceived();
            else if (*event == QLatin1String("ERROR"))
                qCDebug(lcDiscord) << "Discord reported an error:" << frame.payload;
            break;
        }
        default:
            break;
        }
        // A slot of readyReceived may have dropped the socket, which also emptied _buffer.
        if (!_socket)
            return;
    }
}

void DiscordRpc::onSocketGone() {
    qCDebug(lcDiscord) << "Discord connection lost";
    dropSocket();
}

void DiscordRpc::dropSocket() {
    if (_socket) {
        QLocalSocket *socket = _socket;
        // Forgotten and disconnected before abort(), which can emit disconnected and would
        // re-enter through onSocketGone(). deleteLater() is needed because this may run inside the
        // socket's own readyRead or disconnected signal.
        _socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    _buffer.clear();
    setConnected(false);
}

void DiscordRpc::setConnected(bool connected) {
    if (_connected == connected)
        return;
    _connected = connected;
    Q_EMIT connectedChanged(connected);
}

void DiscordRpc::send(Opcode opcode, const QJsonObject &payload) {
    if (!_socket)
        return;
    _socket->write(encodeFrame(opcode, QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    // Pushed out now because disconnectFromDiscord() aborts the socket right after its close
    // frame, and abort() throws away unsent data.
    _socket->flush();
}

void DiscordRpc::sendCommand(const QString &command, const QJsonObject &args) {
    send(Opcode::frame,
         QJsonObject{{QStringLiteral("cmd"), command},
                     {QStringLiteral("args"), args},
                     {QStringLiteral("nonce"), QUuid::createUuid().toString(QUuid::WithoutBraces)}});
}

void DiscordRpc::setActivity(const DiscordActivity &activity) {
    if (!_connected) {
        qCDebug(lcDiscord) << "Activity not sent: not connected";
        return;
    }
    sendCommand(QStringLiteral("SET_ACTIVITY"),
                QJsonObject{{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                            {QStringLiteral("activity"), activity.toJson()}});
}

void DiscordRpc::clearActivity() {
    if (!_connected)
        return;
    sendCommand(QStringLiteral("SET_ACTIVITY"),
                QJsonObject{{QStringLiteral("pid"), QCoreApplication::applicationPid()}});
}

void DiscordRpc::disconnectFromDiscord() {
    // During a handshake _connected is still false, so the socket is dropped without a close
    // frame.
    if (_socket && _connected)
        send(Opcode::close, QJsonObject{});
    dropSocket();
}

void DiscordRpc::dispose() {
    // Once the id is gone too, connectToDiscord() returns false until initialize() is called
    // again.
    disconnectFromDiscord();
    _applicationId.clear();
}

} // namespace orvelle::platform
