#include "platform/keychain/keychain.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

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
        text = QStringLiteral("Access to the desktop keyring was denied");
        break;
    case QKeychain::CouldNotDeleteEntry:
        text = QStringLiteral("The entry could not be removed from the desktop keyring");
        break;
    default:
        // No backend, no session bus, a daemon that does not answer: the details follow.
        text = QStringLiteral("The desktop keyring is not available");
        break;
    }
    const QString detail = job.errorString().trimmed();
    return detail.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, detail);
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
    const auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        throw KeychainException(describe(*job));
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
