/*
 * Acts as a media controller on the desktop: it asks the player over D-Bus and keeps the signals
 * it sends, and can run playerctl for the same purpose. Signals are subscribed to in the
 * constructor and land in two lists that grow until the test clears them. Both the D-Bus calls and
 * playerctl wait with an event loop running, so a player in this same thread can answer and
 * signals arrive meanwhile.
 */
#include "support/mpris_client.h"

#include <QCoroProcess>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QProcess>

#include <algorithm>

namespace orvelle::test {

namespace {

// Maps inside variants (Metadata) arrive as D-Bus arguments; they are compared as maps.
QVariant unwrap(const QVariant &value) {
    // Qt leaves a container inside a variant undecoded, and such a value would not compare equal
    // to a QVariantMap. Arguments of other kinds pass unchanged.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::MapType)
            return qdbus_cast<QVariantMap>(arg);
    }
    return value;
}

// Goes one level deep: the values of the map itself are unwrapped, not those of the maps found
// inside.
QVariantMap unwrapped(QVariantMap map) {
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = unwrap(it.value());
    return map;
}

} // namespace

// The parameters are taken by value because the coroutine outlives the call expression; the
// process lives in its frame until it ends.
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments) {
    QProcess process;
    auto coro = qCoro(process);
    ProcessResult result;
    if (!co_await coro.start(program, arguments))
        co_return result;
    co_await coro.waitForFinished(60000);
    // After a crash exitCode() has no meaning, so -1 stands for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    co_return result;
}

ProcessResult playerctl(const QStringList &arguments) {
    return QCoro::waitFor(
        runProcess(QStringLiteral("playerctl"),
                   QStringList{QStringLiteral("-p"), QStringLiteral("orvelle")} + arguments));
}

MprisClient::MprisClient(QDBusConnection connection)
    : _connection(std::move(connection)) {
    // The empty service name accepts the signal from whichever sender uses this path, so the
    // client can be made before the player has its bus name.
    _connection.connect(QString(), mprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    _connection.connect(QString(), mprisPath, mprisPlayerInterface, QStringLiteral("Seeked"), this,
                        SLOT(onSeeked(qlonglong)));
}

QVariantMap MprisClient::properties(const QString &service, const QString &interface) {
    auto call = QDBusMessage::createMethodCall(
        service, mprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << interface;
    const QDBusReply<QVariantMap> reply = _connection.call(call, QDBus::BlockWithGui);
    // An error reply yields an empty map, so a failed call looks like an interface without
    // properties.
    return unwrapped(reply.value());
}

QDBusMessage MprisClient::call(const QString &service, const QString &method, const QVariantList &arguments) {
    auto call = QDBusMessage::createMethodCall(service, mprisPath, mprisPlayerInterface, method);
    call.setArguments(arguments);
    return _connection.call(call, QDBus::BlockWithGui);
}

QDBusMessage MprisClient::callRoot(const QString &service, const QString &method) {
    return _connection.call(QDBusMessage::createMethodCall(service, mprisPath, mprisRootInterface, method),
                            QDBus::BlockWithGui);
}

// Looks through the whole record, so a status that has since been replaced still counts.
bool MprisClient::sawStatus(const QString &status) const {
    return std::any_of(changes.cbegin(), changes.cend(), [&](const QVariantMap &m) {
        return m.value(QStringLiteral("PlaybackStatus")).toString() == status;
    });
}

void MprisClient::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                      const QStringList &) {
    // The signal is shared by all interfaces on the path and names its own in the first argument;
    // changes of the root interface are dropped here.
    if (interface == mprisPlayerInterface)
        changes.append(unwrapped(changed));
}

void MprisClient::onSeeked(qlonglong position) {
    seeks.append(position);
}

} // namespace orvelle::test
