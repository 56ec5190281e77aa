/*
 * Decides whether this start goes on, by two claims in turn: the application id as a bus name,
 * then an flock on a file named after it. The object is put on the bus first, so whoever wins the
 * name can already answer; a start that loses it calls Activate on the owner and reports how that
 * went. The lock is tried when the bus gave no verdict and also after the name was won, and losing
 * it hands the name back. _registered, _ownsName and _lockFd record what is held, and the
 * destructor gives back just that.
 */
#include "platform/desktop/single_instance.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvelle::platform {

namespace {

// Must equal the "D-Bus Interface" class info of ApplicationAdaptor, because activateOwner() calls
// the owner through this name.
constexpr const char *applicationInterface = "org.freedesktop.Application";
// A running instance answers at once; one that does not within this is stuck, and waiting longer
// only keeps the user's second start hanging.
constexpr int activateTimeoutMs = 10000;

} // namespace

SingleInstance::SingleInstance(QString applicationId, QDBusConnection connection, QString lockFolder,
                               QObject *parent)
    : QObject(parent)
    , _applicationId(std::move(applicationId))
    , _connection(std::move(connection))
    , _lockFolder(std::move(lockFolder)) {
    // A child of this object: ExportAdaptors in claim() publishes the adaptors found among the
    // children, and QObject deletes it with its parent.
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() {
    if (_registered)
        _connection.unregisterObject(objectPathFor(_applicationId));
    releaseName();
    if (_lockFd >= 0)
        ::close(_lockFd);
}

QString SingleInstance::objectPathFor(const QString &applicationId) {
    // "net.example.App" is served at /net/example/App; "-" is not allowed in a path.
    QString path = QLatin1Char('/') + applicationId;
    // For example, "org.my-app.Player" becomes "/org/my_app/Player".
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

SingleInstance::Outcome SingleInstance::claim() {
    if (_connection.isConnected()) {
        // The object answers before the name makes the next start call it.
        _registered =
            _connection.registerObject(objectPathFor(_applicationId), this, QDBusConnection::ExportAdaptors);
        if (!_registered)
            qCWarning(lcDesktop) << "Cannot register" << objectPathFor(_applicationId) << ":"
                                 << _connection.lastError().message();
        // DontQueueService makes a losing start hear so at once instead of waiting in line for the
        // name, and DontAllowReplacement keeps a later start from taking it over.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            _connection.interface()->registerService(_applicationId,
                                                     QDBusConnectionInterface::DontQueueService,
                                                     QDBusConnectionInterface::DontAllowReplacement);
        // No verdict from the bus: _ownsName stays false and the lock below decides alone.
        if (!reply.isValid()) {
            qCWarning(lcDesktop) << "Cannot ask for the bus name" << _applicationId << ":"
                                 << reply.error().message();
        } else if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            _ownsName = true;
        } else {
            // This start is about to end, so its object is withdrawn before the owner is called;
            // the lock is not tried.
            if (_registered)
                _connection.unregisterObject(objectPathFor(_applicationId));
            _registered = false;
            return activateOwner();
        }
    }

    switch (takeLock()) {
    case Lock::taken:
        return Outcome::first;
    case Lock::unavailable:
        // Unable to tell: a second window is the lesser harm than no window.
        return Outcome::first;
    case Lock::heldElsewhere:
        break;
    }
    // Read before releaseName() clears the flag. Having won the name here means the lock's holder
    // does not own it on this bus, which picks the first message.
    const bool onBus = _ownsName;
    releaseName();
    if (_registered)
        _connection.unregisterObject(objectPathFor(_applicationId));
    _registered = false;
    _message = onBus ? QCoreApplication::translate("SingleInstance",
                                                   "Orvelle is already running outside this desktop session.")
                     : QCoreApplication::translate(
                           "SingleInstance",
                           "Orvelle is already running. Without a session bus its window cannot be "
                           "brought forward.");
    return Outcome::otherRunning;
}

SingleInstance::Lock SingleInstance::takeLock() {
    // An flock belongs to the open file, so a second open() and flock() here would be refused by
    // this process's own lock.
    if (_lockFd >= 0)
        return Lock::taken;
    if (_lockFolder.isEmpty())
        return Lock::unavailable;
    const QByteArray path =
        QFile::encodeName(QDir(_lockFolder).filePath(_applicationId + QStringLiteral(".lock")));
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and with it the
    // lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcDesktop) << "Cannot open the lock file" << path << ":" << std::strerror(errno);
        return Lock::unavailable;
    }
    // Held until the process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        // This error shows another holder; other failures, such as a file system without locks,
        // count as unable to tell.
        if (error == EWOULDBLOCK)
            return Lock::heldElsewhere;
        qCWarning(lcDesktop) << "Cannot lock" << path << ":" << std::strerror(error);
        return Lock::unavailable;
    }
    _lockFd = fd;
    return Lock::taken;
}

SingleInstance::Outcome SingleInstance::activateOwner() {
    auto call =
        QDBusMessage::createMethodCall(_applicationId, objectPathFor(_applicationId),
                                       QString::fromLatin1(applicationInterface), QStringLiteral("Activate"));
    // What a launcher gave this start, so the other window may take the focus in its place.
    QVariantMap platformData;
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        platformData.insert(QStringLiteral("desktop-startup-id"), id);
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        platformData.insert(QStringLiteral("activation-token"), token);
    call << platformData;
    // Block waits without running the event loop. A timeout comes back as an ErrorMessage too, so
    // a stuck owner ends in otherRunning.
    const QDBusMessage reply = _connection.call(call, QDBus::Block, activateTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        _message =
            QCoreApplication::translate("SingleInstance", "Orvelle is already running but did not answer: %1")
                .arg(reply.errorMessage());
        return Outcome::otherRunning;
    }
    return Outcome::activatedOther;
}

void SingleInstance::releaseName() {
    if (!_ownsName)
        return;
    // Both claim() and the destructor may come here; the cleared flag makes the second call do
    // nothing.
    _ownsName = false;
    _connection.interface()->unregisterService(_applicationId);
}

void SingleInstance::activate(const QVariantMap &platformData) {
    Q_EMIT activateRequested(platformData);
}

// Outside a bus call there is no message to reply to, hence the calledFromDBus() check.
void SingleInstance::refuseOpen() {
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Orvelle opens no files"));
}

void SingleInstance::refuseAction(const QString &name) {
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Orvelle has no action named %1").arg(name));
}

ApplicationAdaptor::ApplicationAdaptor(SingleInstance *instance)
    : QDBusAbstractAdaptor(instance)
    , _instance(instance) {}

} // namespace orvelle::platform
