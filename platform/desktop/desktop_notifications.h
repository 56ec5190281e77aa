#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvelle::platform {

// What one notification says: a summary line, a body line and an image file, all plain text from
// outside (song titles, artist names).
struct DesktopNotification {
    QString summary;
    QString body;
    // A local image file; not sent when empty or not a local file.
    QUrl image;
};

// The program's one notification on the desktop, through org.freedesktop.Notifications on the
// session bus. Each new one replaces the one shown before (replaces_id), so there is never more
// than one; one closed by the person or the server is forgotten. Without a notification server
// nothing is shown and nothing fails. Calls never wait on the bus: a notification asked for while
// the previous one is still on its way is sent once that one has its id, and only the newest of
// those waiting is sent.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char *service = "org.freedesktop.Notifications";
    static constexpr const char *path = "/org/freedesktop/Notifications";

    DesktopNotifications(QDBusConnection connection, QString applicationName, QString desktopEntry,
                         QObject *parent = nullptr);
    ~DesktopNotifications() override;

    // Completes once the server answered (or there is none); at once while another is still on its
    // way, which this one then follows. A notification that could not be shown is only logged.
    QCoro::Task<void> show(DesktopNotification notification);

    // The server's id of the notification on screen, zero when there is none.
    [[nodiscard]] uint currentId() const { return _currentId; }

Q_SIGNALS:
    // A notification was shown, or failed to be; for tests and logs.
    void shown(uint id);
    void failed(const QString &reason);

private Q_SLOTS:
    void onClosed(uint id, uint reason);

private:
    QCoro::Task<void> sendNewest();
    QCoro::Task<bool> bodyTakesMarkup();

    QDBusConnection _connection;
    QString _applicationName;
    QString _desktopEntry;
    uint _currentId = 0;
    bool _sending = false;
    std::optional<DesktopNotification> _waiting;
    // The server's capabilities, asked for once.
    std::optional<bool> _bodyMarkup;
};

} // namespace orvelle::platform
