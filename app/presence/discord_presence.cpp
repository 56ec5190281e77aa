/*
 * Drives a Discord client held through a QPointer, so a null or destroyed client turns each call
 * into a no-op or false. connectOnce starts the connectClient coroutine without waiting for it,
 * and release disconnects the client before disposing of it. The connected state is not stored
 * here: it is read from the client, whose change signal is forwarded.
 */
#include "app/presence/discord_presence.h"

#include "app/util/detach.h"
#include "app/util/logging.h"
#include "platform/discord/discord_rpc.h"

#include <QDebug>

namespace orvelle {

DiscordPresence::DiscordPresence(platform::DiscordRpc *client, QObject *parent)
    : QObject(parent)
    , _client(client) {
    if (_client)
        connect(_client, &platform::DiscordRpc::connectedChanged, this, &DiscordPresence::connectedChanged);
}

bool DiscordPresence::isConnected() const {
    return _client && _client->isConnected();
}

void DiscordPresence::connectOnce() {
    detach(connectClient());
}

QCoro::Task<void> DiscordPresence::connectClient() {
    QPointer<DiscordPresence> self(this);
    QPointer<platform::DiscordRpc> client = _client;
    if (!client)
        co_return;
    const bool connected = co_await client->connectToDiscord();
    // This object may be destroyed while the connection attempt is suspended, so the coroutine
    // ends here without reporting.
    if (!self)
        co_return;
    if (!connected)
        qCDebug(lcPresence).noquote()
            << "Discord RPC connection failed: no Discord client accepted the connection";
}

void DiscordPresence::release() {
    if (!_client)
        return;
    _client->disconnectFromDiscord();
    _client->dispose();
}

} // namespace orvelle
