#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

class QThreadPool;

namespace orvelle::platform {

class DatabaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One SQLite database file. Statements run one after another on a thread of their own, so the
// caller's event loop never waits on the disk. Values always travel as bound parameters, never
// inside the statement text.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] const QString &path() const { return _path; }

    // Runs one statement; answers the number of rows it changed.
    QCoro::Task<int> execute(QString sql, QVariantList arguments = {});
    // Runs one query; answers its rows as column name → value.
    QCoro::Task<QList<QVariantMap>> query(QString sql, QVariantList arguments = {});

private:
    friend class DatabaseService;
    explicit Database(QString path);

    struct Outcome {
        int affected = 0;
        QList<QVariantMap> rows;
        QString error;
    };
    QCoro::Task<Outcome> runOnWorker(QString sql, QVariantList arguments, bool collect);

    QString _path;
    QString _connectionName;
    std::unique_ptr<QThreadPool> _worker;
};

// The native database service: opens SQLite databases by file path.
class DatabaseService {
public:
    DatabaseService() = default;

    // Creates the file (and its folder) when missing. Throws DatabaseException when it cannot be opened.
    QCoro::Task<std::shared_ptr<Database>> openDatabase(QString path);
};

} // namespace orvelle::platform
