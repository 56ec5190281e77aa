// The SQLite database service: statements with bound values, answers as rows, failures as errors.

#include "platform/database/database_service.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle::platform;

namespace {

enum class Outcome { completed, databaseError, otherError };

// QCoro::waitFor never returns from a task that throws, so the failure is caught inside.
template <typename T> QCoro::Task<Outcome> outcomeOf(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
        co_return Outcome::completed;
    } catch (const DatabaseException &) {
        co_return Outcome::databaseError;
    } catch (...) {
        co_return Outcome::otherError;
    }
}

} // namespace

class TestDatabaseService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storesAndReadsBoundValues() {
        QTemporaryDir dir;
        DatabaseService service;
        const QString path = dir.filePath(QStringLiteral("nested/folder/test.sqlite"));
        auto db = QCoro::waitFor(service.openDatabase(path));
        QVERIFY(QFile::exists(path));
        QCoro::waitFor(db->execute(QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)")));
        // Values that would break a statement built by pasting text stay plain values.
        const QString awkward = QStringLiteral("x'); DROP TABLE t; --");
        QCOMPARE(
            QCoro::waitFor(db->execute(QStringLiteral("INSERT INTO t (k, v) VALUES (?, ?)"), {awkward, 7})),
            1);
        const auto rows =
            QCoro::waitFor(db->query(QStringLiteral("SELECT k, v FROM t WHERE k = ?"), {awkward}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("k")).toString(), awkward);
        QCOMPARE(rows.first().value(QStringLiteral("v")).toInt(), 7);

        // A second database of the same service is independent and sees the first one's file.
        auto again = QCoro::waitFor(service.openDatabase(path));
        QCOMPARE(QCoro::waitFor(again->query(QStringLiteral("SELECT COUNT(*) AS n FROM t")))
                     .first()
                     .value(QStringLiteral("n"))
                     .toInt(),
                 1);
    }

    void reportsFailures() {
        QTemporaryDir dir;
        DatabaseService service;
        auto db = QCoro::waitFor(service.openDatabase(dir.filePath(QStringLiteral("f.sqlite"))));
        QCOMPARE(QCoro::waitFor(outcomeOf(db->query(QStringLiteral("SELECT * FROM missing")))),
                 Outcome::databaseError);
        // The database stays usable after a failed statement.
        QCOMPARE(QCoro::waitFor(db->query(QStringLiteral("SELECT 1 AS one")))
                     .first()
                     .value(QStringLiteral("one"))
                     .toInt(),
                 1);

        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(QCoro::waitFor(
                     outcomeOf(service.openDatabase(dir.filePath(QStringLiteral("file/inside.sqlite"))))),
                 Outcome::databaseError);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseService)
#include "test_database_service.moc"
