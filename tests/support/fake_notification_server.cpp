/*
 * Plays the desktop's notification daemon on the session bus so that a test can see what was sent
 * to it. Calls from the bus enter through a D-Bus adaptor, which passes them to the server object,
 * where they are recorded and given an id; the calls and the set of ids on screen are public, for
 * the test to read or change. The adaptor is made in the constructor, before start() registers the
 * object, and the destructor gives up the name and the object before it closes the connection.
 */
#include "fake_notification_server.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace orvelle::test {

namespace {

const QString connectionName = QStringLiteral("fake-notification-server");
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

class NotificationsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationsAdaptor(FakeNotificationServer *server)
        : QDBusAbstractAdaptor(server)
        , _server(server) {}

public Q_SLOTS:
    // The slot's name and parameter types form the D-Bus method and its signature. The unnamed
    // list, the actions, is accepted to keep that signature and is not recorded.
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int expire_timeout) {
        return _server->notify({app_name, replaces_id, app_icon, summary, body, hints, expire_timeout});
    }
    QStringList GetCapabilities() { return _server->capabilities; }
    void CloseNotification(uint id) { _server->onScreen.remove(id); }
    // Qt sends the return value as the first output and the reference parameters after it, in this
    // order.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    FakeNotificationServer *_server;
};

} // namespace

FakeNotificationServer::FakeNotificationServer()
    : _connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    new NotificationsAdaptor(this);
}

FakeNotificationServer::~FakeNotificationServer() {
    _connection.unregisterService(serviceName);
    _connection.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(connectionName);
}

bool FakeNotificationServer::start() {
    // The object goes on the bus before the name, so a client that sees the name appear finds the
    // object there.
    return _connection.isConnected() && _connection.registerObject(objectPath, this) &&
           _connection.registerService(serviceName);
}

uint FakeNotificationServer::notify(const Call &call) {
    calls.append(call);
    uint id = call.replacesId;
    // With nothing on screen, replacesId 0 gives id 1, and a second call replacing 1 gets 1 back.
    // Once 1 is closed, replacing it gives 2: a closed id is not brought back.
    if (!onScreen.contains(id)) {
        id = ++_lastId;
        onScreen.insert(id);
    }
    return id;
}

void FakeNotificationServer::closeByPerson(uint id) {
    onScreen.remove(id);
    // The interface has the same text as the service name, so serviceName stands for it here.
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("NotificationClosed"));
    signal << id << uint(2); // dismissed by the user
    _connection.send(signal);
}

} // namespace orvelle::test

#include "fake_notification_server.moc"
