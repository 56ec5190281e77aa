#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

namespace orvelle::test {

// A notification server on the test session bus, on a connection of its own, speaking
// org.freedesktop.Notifications: records every Notify call, keeps the notifications on screen by
// id (a replaces_id on screen keeps its id) and closes them as a person would.
class FakeNotificationServer : public QObject {
    Q_OBJECT

public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout = 0;
    };

    FakeNotificationServer();
    // Leaves the bus.
    ~FakeNotificationServer() override;

    // Takes the server's name on the bus; false when it cannot.
    bool start();

    QList<Call> calls;
    QSet<uint> onScreen;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};

    uint notify(const Call &call);
    void closeByPerson(uint id);

private:
    QDBusConnection _connection;
    uint _lastId = 0;
};

} // namespace orvelle::test
