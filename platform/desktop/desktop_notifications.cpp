/*
 * Sends desktop notifications over D-Bus, one at a time, from coroutines. show stores the request
 * in a single waiting slot, and the first caller runs a loop in sendNewest that empties the slot
 * until nothing is left. The id from each successful reply goes into the next call, so the server
 * replaces the old notification. The object may be destroyed during a wait, so members are touched
 * afterwards only once a QPointer shows it still exists.
 */
#include "platform/desktop/desktop_notifications.h"

#include "platform/logging.h"

#include <QCoroDBusPendingReply>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

namespace orvelle::platform {

namespace {

constexpr const char *interfaceName = "org.freedesktop.Notifications";
// The server's default time on screen.
constexpr int serverDefaultTimeout = -1;

QDBusMessage method(const char *name) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(DesktopNotifications::service),
                                          QString::fromLatin1(DesktopNotifications::path),
                                          QString::fromLatin1(interfaceName), QString::fromLatin1(name));
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QString applicationName,
                                           QString desktopEntry, QObject *parent)
    : QObject(parent)
    , _connection(std::move(connection))
    , _applicationName(std::move(applicationName))
    , _desktopEntry(std::move(desktopEntry)) {
    // The D-Bus connect takes the slot by its string signature, so that text must match the
    // declaration of onClosed.
    if (_connection.isConnected())
        _connection.connect(QString::fromLatin1(service), QString::fromLatin1(path),
                            QString::fromLatin1(interfaceName), QStringLiteral("NotificationClosed"), this,
                            SLOT(onClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() = default;

// Another id is ignored, so a late close signal for an earlier notification does not wipe the
// current one. Zero makes the next call open a new notification.
void DesktopNotifications::onClosed(uint id, uint) {
    if (id == _currentId)
        _currentId = 0;
}

QCoro::Task<void> DesktopNotifications::show(DesktopNotification notification) {
    // Overwrites a request not yet taken: if B and then C arrive while A is being sent, the loop
    // finds only C.
    _waiting = std::move(notification);
    if (_sending)
        co_return;
    co_await sendNewest();
}

QCoro::Task<bool> DesktopNotifications::bodyTakesMarkup() {
    if (_bodyMarkup)
        co_return *_bodyMarkup;
    QPointer<DesktopNotifications> self(this);
    QDBusPendingReply<QStringList> reply = _connection.asyncCall(method("GetCapabilities"));
    co_await reply;
    if (!self || reply.isError())
        co_return false; // asked again next time: a server may come later
    _bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    co_return *_bodyMarkup;
}

QCoro::Task<void> DesktopNotifications::sendNewest() {
    QPointer<DesktopNotifications> self(this);
    if (!_connection.isConnected()) {
        // Dropped, so that a stale request is not sent by a later call.
        _waiting.reset();
        Q_EMIT failed(QStringLiteral("No session bus"));
        co_return;
    }
    // Set before the first wait, so a show call arriving meanwhile does not start a second loop.
    _sending = true;
    while (_waiting) {
        // The slot is emptied before waiting, which leaves it free for a newer request.
        const DesktopNotification next = *std::exchange(_waiting, std::nullopt);
        const bool markup = co_await bodyTakesMarkup();
        if (!self)
            co_return;
        // A server that reads markup in the body would read it in a song's name too.
        const QString body = markup ? next.body.toHtmlEscaped() : next.body;
        QVariantMap hints{{QStringLiteral("desktop-entry"), _desktopEntry}};
        if (next.image.isLocalFile() && QFileInfo(next.image.toLocalFile()).isFile())
            hints.insert(QStringLiteral("image-path"), next.image.toString(QUrl::FullyEncoded));
        QDBusMessage call = method("Notify");
        // The order and types of these arguments must match the Notify signature. The second is
        // the id to replace, the desktop entry also serves as the icon name, and the empty list
        // means no actions.
        call << _applicationName << _currentId << _desktopEntry << next.summary << body << QStringList()
             << hints << serverDefaultTimeout;
        QDBusPendingReply<uint> reply = _connection.asyncCall(call);
        co_await reply;
        if (!self)
            co_return;
        if (reply.isError()) {
            qCDebug(lcDesktop) << "No song notification:" << reply.error().message();
            Q_EMIT failed(reply.error().message());
        } else {
            _currentId = reply.value();
            Q_EMIT shown(_currentId);
        }
    }
    _sending = false;
}

} // namespace orvelle::platform
