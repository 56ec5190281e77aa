#include "platform/database/database_service.h"

#include <QAtomicInteger>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QtConcurrent>

namespace orvelle::platform {

namespace {

QAtomicInteger<quint64> nextConnection = 0;

// Runs on the database's own thread, where its connection lives.
QSqlDatabase connection(const QString &name, const QString &path) {
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        throw DatabaseException("Cannot open database " + path.toStdString() + ": " +
                                db.lastError().text().toStdString());
    return db;
}

QSqlQuery run(const QString &name, const QString &path, const QString &sql, const QVariantList &arguments) {
    QSqlQuery query(connection(name, path));
    if (!query.prepare(sql))
        throw DatabaseException("Cannot prepare statement: " + query.lastError().text().toStdString());
    for (const auto &argument : arguments)
        query.addBindValue(argument);
    if (!query.exec())
        throw DatabaseException("Statement failed: " + query.lastError().text().toStdString());
    return query;
}

} // namespace

Database::Database(QString path)
    : _path(std::move(path))
    , _connectionName(QStringLiteral("orvelle-db-%1").arg(nextConnection.fetchAndAddRelaxed(1)))
    , _worker(std::make_unique<QThreadPool>()) {
    // One thread that never retires: a SQLite connection belongs to the thread that made it.
    _worker->setMaxThreadCount(1);
    _worker->setExpiryTimeout(-1);
}

Database::~Database() {
    // Closed on its own thread; waiting on the pool (not on a future) keeps the work from being
    // taken over by this thread.
    const QString name = _connectionName;
    _worker->start([name] {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        }
    });
    _worker->waitForDone();
}

QCoro::Task<int> Database::execute(QString sql, QVariantList arguments) {
    const auto rows = co_await runOnWorker(std::move(sql), std::move(arguments), false);
    co_return rows.affected;
}

QCoro::Task<QList<QVariantMap>> Database::query(QString sql, QVariantList arguments) {
    auto rows = co_await runOnWorker(std::move(sql), std::move(arguments), true);
    co_return std::move(rows.rows);
}

QCoro::Task<Database::Outcome> Database::runOnWorker(QString sql, QVariantList arguments, bool collect) {
    const QString name = _connectionName;
    const QString path = _path;
    // Failures come back as values: exceptions do not cross the thread pool intact.
    // The future is made before the wait: temporaries inside a co_await expression are fragile with GCC 12.
    QFuture<Outcome> future = QtConcurrent::run(_worker.get(), [name, path, sql, arguments, collect] {
        Outcome out;
        try {
            auto q = run(name, path, sql, arguments);
            out.affected = q.numRowsAffected();
            while (collect && q.next()) {
                const QSqlRecord record = q.record();
                QVariantMap row;
                for (int i = 0; i < record.count(); ++i)
                    row.insert(record.fieldName(i), record.value(i));
                out.rows.append(row);
            }
        } catch (const DatabaseException &e) {
            out.error = QString::fromStdString(e.what());
        }
        return out;
    });
    const Outcome outcome = co_await future;
    if (!outcome.error.isEmpty())
        throw DatabaseException(outcome.error.toStdString());
    co_return outcome;
}

QCoro::Task<std::shared_ptr<Database>> DatabaseService::openDatabase(QString path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseException("Cannot create the folder " + folder.toStdString());
    std::shared_ptr<Database> db(new Database(path));
    // Opening on the database's thread proves the file is usable before anyone relies on it.
    co_await db->execute(QStringLiteral("PRAGMA user_version"));
    co_return db;
}

} // namespace orvelle::platform
