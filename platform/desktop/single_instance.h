#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace orvelle::platform {

// One running program per desktop session. The first start owns the application id as a name on
// the session bus and answers org.freedesktop.Application there, so a later start (or the desktop's
// launcher, through D-Bus activation) brings its window forward instead of opening a second one
// over the same settings and downloads. Without a session bus a lock file in the runtime folder
// decides; it is held on the bus too, so an instance started on another bus is still seen.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    enum class Outcome {
        // This is the one instance: go on starting.
        first,
        // Another instance was asked to show its window: end this start quietly.
        activatedOther,
        // Another instance runs but could not be asked to show itself (no bus between the two, or
        // it did not answer): end this start with `message()`.
        otherRunning,
    };

    SingleInstance(QString applicationId, QDBusConnection connection, QString lockFolder,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // The object path the freedesktop rules derive from an application id.
    [[nodiscard]] static QString objectPathFor(const QString &applicationId);

    // Decides once, before any window exists (the one round trip to the bus daemon happens before
    // the event loop runs, so there is nothing to block yet).
    Outcome claim();
    [[nodiscard]] const QString &message() const { return _message; }

    // Served on the bus to the next start.
    void activate(const QVariantMap &platformData);
    void refuseOpen();
    void refuseAction(const QString &name);

Q_SIGNALS:
    // Another start, or the desktop, wants the window shown and brought forward.
    void activateRequested(const QVariantMap &platformData);

private:
    enum class Lock { taken, heldElsewhere, unavailable };
    Lock takeLock();
    Outcome activateOwner();
    void releaseName();

    QString _applicationId;
    QDBusConnection _connection;
    QString _lockFolder;
    QString _message;
    int _lockFd = -1;
    bool _registered = false;
    bool _ownsName = false;
};

// org.freedesktop.Application
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *instance);

public Q_SLOTS:
    void Activate(const QVariantMap &platform_data) { _instance->activate(platform_data); }
    // The program opens no files or addresses: it plays the user's own server.
    void Open(const QStringList &, const QVariantMap &) { _instance->refuseOpen(); }
    // The desktop entry declares no actions.
    void ActivateAction(const QString &action_name, const QVariantList &, const QVariantMap &) {
        _instance->refuseAction(action_name);
    }

private:
    SingleInstance *_instance;
};

} // namespace orvelle::platform
