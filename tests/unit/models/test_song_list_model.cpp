// The song list model's reloads: each new list reaches the view as the row insertions, removals,
// moves and changes that turn the old rows into the new ones, never as a reset.
#include "app/models/song_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace orvelle;

namespace {

// "a b=Bee c": songs a, b and c; a song's title is its id unless given after "=".
QList<Song> songs(const QString &words) {
    // Empty parts are skipped, so an empty string gives an empty list; the "first load" and "all
    // removed" rows rely on that.
    QList<Song> out;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "b=Bee" finds the sign at 1, giving id "b" and title "Bee". Without a sign the result is
        // -1 and the whole word serves as both.
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        Song song;
        song.id = equals < 0 ? word : word.left(equals);
        song.title = equals < 0 ? word : word.mid(equals + 1);
        // Artist and album id follow from the id, so two songs with the same id can differ in
        // their title alone. That makes "b" against "b=Bee" a changed row and not another song.
        song.artist = QStringLiteral("Artist of ") + song.id;
        song.albumId = QStringLiteral("album-") + song.id;
        out.append(song);
    }
    return out;
}

// The rows as "id=title" words, the way `songs` reads them.
QString rowsOf(const SongListModel &model) {
    // Goes through the model's indices and roles as a view would, not through `songs()`, so a
    // wrong `data` shows up here.
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        out.append(index.data(SongListModel::SongIdRole).toString() + QLatin1Char('=') +
                   index.data(SongListModel::TitleRole).toString());
    }
    return out.join(QLatin1Char(' '));
}

// Brings a word list into the form `rowsOf` returns, with the title written out: "a b=Bee" becomes
// "a=a b=Bee".
QString spelledOut(const QString &words) {
    QStringList out;
    for (const Song &song : songs(words))
        out.append(song.id + QLatin1Char('=') + song.title);
    return out.join(QLatin1Char(' '));
}

// Every structural or data signal of the model, in order.
class ChangeLog : public QObject {
public:
    // Records from construction on, so it has to be made after the first `setSongs` if that load
    // is not to appear in the log.
    explicit ChangeLog(SongListModel &model) {
        // Both ends of a range are inclusive: "insert 0-1" is two new rows.
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { add("insert", first, last); });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { add("remove", first, last); });
        // `to` is the row the block is put in front of, counted before the move.
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    entries.append(QStringLiteral("move %1-%2 to %3").arg(first).arg(last).arg(to));
                });
        connect(
            &model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { add("change", from.row(), to.row()); });
        // No expected list holds "reset" or "layout", so either signal fails the comparison.
        connect(&model, &QAbstractItemModel::modelReset, this,
                [this] { entries.append(QStringLiteral("reset")); });
        connect(&model, &QAbstractItemModel::layoutChanged, this,
                [this] { entries.append(QStringLiteral("layout")); });
    }

    QStringList entries;

private:
    void add(const char *what, int first, int last) {
        entries.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
    }
};

} // namespace

// Each data row names a list before, a list after and the exact signals expected in between. The
// order of the signals counts, since each one's row numbers refer to the rows as the signals
// before it left them.
class TestSongListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reload_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changes");

        QTest::newRow("same songs") << "a b c"
                                    << "a b c" << QStringList{};
        QTest::newRow("first load") << ""
                                    << "a b" << QStringList{"insert 0-1"};
        QTest::newRow("added at the end") << "a b"
                                          << "a b c" << QStringList{"insert 2-2"};
        QTest::newRow("added between") << "a c"
                                       << "a b c" << QStringList{"insert 1-1"};
        // Neighbouring new rows arrive as one insertion, not as one signal per song.
        QTest::newRow("two added at the start") << "c"
                                                << "a b c" << QStringList{"insert 0-1"};
        QTest::newRow("removed") << "a b c"
                                 << "a c" << QStringList{"remove 1-1"};
        // Runs go from the last to the first, so a removal does not shift the rows still to be
        // removed: 4, then 2, then 0.
        QTest::newRow("removed in runs") << "a b c d e"
                                         << "b d" << QStringList{"remove 4-4", "remove 2-2", "remove 0-0"};
        QTest::newRow("all removed") << "a b"
                                     << "" << QStringList{"remove 0-1"};
        QTest::newRow("last moved to the top") << "a b c"
                                               << "c a b" << QStringList{"move 2-2 to 0"};
        QTest::newRow("two swapped") << "a b c"
                                     << "b a c" << QStringList{"move 1-1 to 0"};
        // The list is put right from the top: a b c, then c a b after the first move, then c b a
        // after the second.
        QTest::newRow("reversed") << "a b c"
                                  << "c b a" << QStringList{"move 2-2 to 0", "move 2-2 to 1"};
        QTest::newRow("title changed") << "a b c"
                                       << "a b=Bee c" << QStringList{"change 1-1"};
        QTest::newRow("neighbours changed") << "a b c d"
                                            << "a b=B c=C d" << QStringList{"change 1-2"};
        // Traced: a b c d loses c (a b d), d moves up (d a b), x comes in at 1 (d x a b), b moves
        // from 3 to 2 (d x b a), and last b's new title is reported at its final row 2.
        QTest::newRow("everything at once")
            << "a b c d"
            << "d x b=Bee a"
            << QStringList{"remove 2-2", "move 2-2 to 0", "insert 1-1", "move 3-3 to 2", "change 2-2"};
        // A song twice in a list is two rows; the second is matched with the second.
        QTest::newRow("repeated song, one removed") << "a a b"
                                                    << "a b" << QStringList{"remove 1-1"};
        // The first "a" keeps its row; the second has no partner in the old list and so is an
        // insertion, not a move.
        QTest::newRow("repeated song, one added") << "a b"
                                                  << "a b a" << QStringList{"insert 2-2"};
        QTest::newRow("repeated song, second changed") << "a a"
                                                       << "a a=Again" << QStringList{"change 1-1"};
    }

    void reload() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, changes);
        SongListModel model;
        // Fails the test on any signal that does not match the rows it claims to change.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSongs(songs(before));
        QCOMPARE(rowsOf(model), spelledOut(before));

        ChangeLog log(model);
        // Made after the first load, like the log, so it counts the second `setSongs` alone.
        QSignalSpy counts(&model, &SongListModel::countChanged);
        model.setSongs(songs(after));
        QCOMPARE(log.entries, changes);
        QCOMPARE(rowsOf(model), spelledOut(after));
        // Compares whole songs, including the artist and album id that `rowsOf` leaves out.
        QCOMPARE(model.songs(), songs(after));
        QCOMPARE(model.count(), int(songs(after).size()));
        // Depends on the size alone: "everything at once" removes one song and inserts one, stays
        // at four, and must not emit `countChanged`.
        QCOMPARE(counts.count(), songs(before).size() == songs(after).size() ? 0 : 1);
    }

    // Every field a row shows has its role; the whole song is there for actions on the row.
    void rolesCarryTheSong() {
        // `songs` fills neither the album nor the files, so they are set here to make those roles
        // carry something.
        Song song = songs(QStringLiteral("s1=Title")).first();
        song.album = QStringLiteral("Album");
        RemoteFile file;
        file.id = QStringLiteral("f1");
        file.format = QStringLiteral("flac");
        song.songFiles = {file};
        SongListModel model;
        model.setSongs({song});
        const QHash<int, QByteArray> names = model.roleNames();
        const QModelIndex index = model.index(0);
        // Looks a role up by its name, as a delegate does. The -1 keeps an unknown name from
        // falling back to 0, which is Qt::DisplayRole.
        const auto value = [&](const char *name) { return index.data(names.key(name, -1)); };
        QCOMPARE(value("songId").toString(), QStringLiteral("s1"));
        QCOMPARE(value("title").toString(), QStringLiteral("Title"));
        QCOMPARE(value("artist").toString(), QStringLiteral("Artist of s1"));
        QCOMPARE(value("album").toString(), QStringLiteral("Album"));
        QCOMPARE(value("albumId").toString(), QStringLiteral("album-s1"));
        QCOMPARE(value("songFiles").toList().value(0).value<RemoteFile>(), file);
        QCOMPARE(value("song").value<Song>(), song);
        // The model has one row, so row 1 lies just past the end.
        QVERIFY(!model.index(1).data(names.key("title")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestSongListModel)
#include "test_song_list_model.moc"
