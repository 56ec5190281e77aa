#include "platform/keychain/keychain.h"

#include <QCoreApplication>
#include <QCoroDBusPendingReply>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace orvelle::platform {

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename JobType> using JobPtr = std::unique_ptr<JobType, DeleteLater>;

template <typename JobType> JobPtr<JobType> makeJob(const QString &service, const QString &key) {
    JobPtr<JobType> job(new JobType(service));
    // Deleted by us after the result has been read, not by the job itself right after finished.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> run(QKeychain::Job *job) {
    // start() only schedules the work, so finished cannot fire before the wait is in place.
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

QString describe(const QKeychain::Job &job) {
    QString text;
    switch (job.error()) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        text = QCoreApplication::translate("Keychain", "Access to the desktop keyring was denied");
        break;
    case QKeychain::CouldNotDeleteEntry:
        text = QCoreApplication::translate("Keychain",
                                           "The entry could not be removed from the desktop keyring");
        break;
    default:
        // No backend, no session bus, a daemon that does not answer: the details follow.
        text = QCoreApplication::translate("Keychain", "The desktop keyring is not available");
        break;
    }
    const QString detail = job.errorString().trimmed();
    return detail.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, detail);
}

// What the Secret Service's default collection turned out to be when a write failed.
enum class DefaultCollection {
    Usable,  // present and unlocked after asking: the failure had another cause, or a retry may pass
    Missing, // none, and creating one was refused or dismissed
    Locked,  // present, and unlocking it was refused or dismissed
    Unknown, // no Secret Service to ask: the backend's own message says more
};

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString noObject = QStringLiteral("/");

// A person may take a while to type a new keyring password; a prompt that never answers must not
// hold the log-in forever.
constexpr std::chrono::minutes promptPatience{2};

class PromptWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished(bool dismissed);
public Q_SLOTS:
    void completed(bool dismissed, const QDBusVariant & /*result*/) { Q_EMIT finished(dismissed); }
};

// Shows the service's own dialog (new password, or unlock) and waits for its answer.
QCoro::Task<bool> runPrompt(QDBusConnection bus, QString prompt) {
    if (prompt == noObject) {
        co_return true;
    }
    PromptWatcher watcher;
    const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
    // Subscribed before Prompt is called, so an immediate Completed is not missed.
    bus.connect(secretsName, prompt, promptInterface, QStringLiteral("Completed"), &watcher,
                SLOT(completed(bool, QDBusVariant)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(secretsName, prompt, promptInterface, QStringLiteral("Prompt"));
    call << QString();
    const QDBusPendingReply<> started = bus.asyncCall(call);
    co_await started;
    if (started.isError()) {
        co_return false;
    }
    const auto done = co_await qCoro(&watcher, &PromptWatcher::finished, promptPatience);
    co_return done.has_value() && !*done;
}

QCoro::Task<DefaultCollection> openDefaultCollection() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        co_return DefaultCollection::Unknown;
    }
    QDBusMessage aliasCall = QDBusMessage::createMethodCall(secretsName, secretsPath, serviceInterface,
                                                            QStringLiteral("ReadAlias"));
    aliasCall << QStringLiteral("default");
    const QDBusPendingReply<QDBusObjectPath> alias = bus.asyncCall(aliasCall);
    co_await alias;
    if (alias.isError()) {
        co_return DefaultCollection::Unknown;
    }
    const QString collection = alias.value().path();
    if (collection == noObject) {
        QDBusMessage create = QDBusMessage::createMethodCall(secretsName, secretsPath, serviceInterface,
                                                             QStringLiteral("CreateCollection"));
        const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Collection.Label"),
                                      QCoreApplication::translate("Keychain", "Login")}};
        create << properties << QStringLiteral("default");
        const QDBusPendingReply<QDBusObjectPath, QDBusObjectPath> created = bus.asyncCall(create);
        co_await created;
        if (created.isError()) {
            co_return DefaultCollection::Missing;
        }
        const bool accepted = co_await runPrompt(bus, created.argumentAt<1>().path());
        co_return accepted ? DefaultCollection::Usable : DefaultCollection::Missing;
    }
    QDBusMessage lockedCall = QDBusMessage::createMethodCall(
        secretsName, collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    lockedCall << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusPendingReply<QDBusVariant> locked = bus.asyncCall(lockedCall);
    co_await locked;
    if (locked.isError() || !locked.value().variant().toBool()) {
        co_return DefaultCollection::Usable;
    }
    QDBusMessage unlock =
        QDBusMessage::createMethodCall(secretsName, secretsPath, serviceInterface, QStringLiteral("Unlock"));
    unlock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
    const QDBusPendingReply<QList<QDBusObjectPath>, QDBusObjectPath> unlocked = bus.asyncCall(unlock);
    co_await unlocked;
    if (unlocked.isError()) {
        co_return DefaultCollection::Locked;
    }
    if (!unlocked.argumentAt<0>().isEmpty()) {
        co_return DefaultCollection::Usable;
    }
    const bool accepted = co_await runPrompt(bus, unlocked.argumentAt<1>().path());
    co_return accepted ? DefaultCollection::Usable : DefaultCollection::Locked;
}

// In words, without the bus's object paths that the backend's own message carries.
QString noUnlockedKeyring(DefaultCollection state) {
    const QString reason =
        state == DefaultCollection::Missing
            ? QCoreApplication::translate("Keychain", "the desktop keyring has no default keyring, and "
                                                      "none was created")
            : QCoreApplication::translate("Keychain",
                                          "the default keyring is locked, and it was not unlocked");
    return QCoreApplication::translate("Keychain", "No unlocked keyring is available: %1").arg(reason);
}

// A locked collection is reported as access denied; a person's refusal is not asked again.
bool mayBeTheCollection(QKeychain::Error error) {
    return error == QKeychain::OtherError || error == QKeychain::NoBackendAvailable ||
           error == QKeychain::AccessDenied;
}

} // namespace

Keychain::Keychain(QString service)
    : _service(std::move(service)) {}

// The members copy what they need before the first wait, so a Keychain that goes away meanwhile
// is never touched again.
QCoro::Task<std::optional<QString>> Keychain::read(const QString &key) const {
    const auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw KeychainException(describe(*job));
    }
    co_return job->textData();
}

QCoro::Task<void> Keychain::write(const QString &key, const QString &secret) const {
    // The arguments are references the caller may drop while this waits.
    const QString service = _service;
    const QString entry = key;
    const QString text = secret;
    auto job = makeJob<QKeychain::WritePasswordJob>(service, entry);
    job->setTextData(text);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError) {
        co_return;
    }
    if (!mayBeTheCollection(job->error())) {
        throw KeychainException(describe(*job));
    }
    // A fresh or locked desktop keyring: ask the service to create or unlock its default keyring,
    // as it would for any other program, then try once more.
    const DefaultCollection state = co_await openDefaultCollection();
    if (state == DefaultCollection::Missing || state == DefaultCollection::Locked) {
        throw KeychainException(noUnlockedKeyring(state));
    }
    if (state == DefaultCollection::Unknown) {
        throw KeychainException(describe(*job));
    }
    auto again = makeJob<QKeychain::WritePasswordJob>(service, entry);
    again->setTextData(text);
    co_await run(again.get());
    if (again->error() != QKeychain::NoError) {
        throw KeychainException(describe(*again));
    }
}

QCoro::Task<void> Keychain::remove(const QString &key) const {
    const auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw KeychainException(describe(*job));
    }
}

} // namespace orvelle::platform

#include "keychain.moc"
