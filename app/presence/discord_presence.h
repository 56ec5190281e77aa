#pragma once

#include "app/util/qml_singleton.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

namespace platform {
class DiscordRpc;
}

// Ties the Discord presence connection to the tab shell's life: one connection attempt when the
// shell appears, disconnect and dispose when it goes. Failures only reach the debug log.
class DiscordPresence : public QObject, public QmlSingleton<DiscordPresence> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)

public:
    explicit DiscordPresence(platform::DiscordRpc *client, QObject *parent = nullptr);

    [[nodiscard]] bool isConnected() const;

    // Once, without retry; not waited for by the caller.
    Q_INVOKABLE void connectOnce();
    Q_INVOKABLE void release();

Q_SIGNALS:
    void connectedChanged();

private:
    QCoro::Task<void> connectClient();

    QPointer<platform::DiscordRpc> _client;
};

} // namespace orvelle
