// Search with the library kept for offline use and the reference server stopped by the test: the
// search looks through the kept tree and playlists, matching title, artist and album as the
// server does (ignoring case), and says so; a result on disk plays, the others are dimmed and say
// "Not downloaded". Once the server answers again the search is made again from it; with the
// switch off a stopped server is the search's error as before.
#include "support/library_pages.h"

#include "app/messages/messenger.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_cubit.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace orvelle;
using namespace orvelle::test;

namespace {

const QString userId = QStringLiteral("user-tester");

QStringList sortedIds(const QList<Song> &songs) {
    QStringList ids;
    for (const Song &song : songs)
        ids.append(song.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TestOfflineSearch : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReturningServer _server;
    QString _folder;
    std::unique_ptr<UiApp> _ui;
    // What the server found for each query, while it ran.
    QHash<QString, QList<Song>> _online;
    // Every song of the kept tree.
    QSet<QString> _keptIds;
    bool _stopped = false;

    [[nodiscard]] OfflineLibrary &offline() const { return _ui->app().offlineLibrary(); }
    [[nodiscard]] SearchCubit &search() const { return _ui->app().searchCubit(); }

    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    [[nodiscard]] QQuickItem *result(const QString &title) const {
        for (int i = 0; i < 50; ++i) {
            QQuickItem *row = _ui->item(QStringLiteral("searchResult%1").arg(i));
            if (row && text(UiApp::itemIn(row, QStringLiteral("songTitle"))) == title)
                return row;
        }
        return nullptr;
    }
    [[nodiscard]] bool noteShown() const {
        QQuickItem *note = _ui->item(QStringLiteral("searchOfflineNote"));
        return note && note->isVisible();
    }
    void collectKept(const PlaylistFolder &folder) {
        for (const Playlist &playlist : folder.playlists) {
            for (const Song &song : playlist.songs)
                _keptIds.insert(song.id);
        }
        for (const PlaylistFolder &child : folder.folders)
            collectKept(child);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_server.start());
        _folder = _dir.filePath(QStringLiteral("app"));
        _ui = startLoggedIn(_server, _folder);
        QVERIFY(_ui);
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
    }

    // The switch on, the tree kept, one song on disk.
    void keepTheLibrary() {
        setOfflineLibrary(*_ui, true);
        _ui->router().go(QStringLiteral("/library"));
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        QTRY_VERIFY(QFile::exists(offline().treePath(userId)));
        const auto &root = _ui->app().playlistsCubit().state()->rootFolder();
        QVERIFY(root);
        collectKept(*root);
        QVERIFY(_keptIds.contains(QStringLiteral("song-flac")));

        _ui->router().go(QStringLiteral("/library/playlist/pl-all-formats"));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = _ui->item(QStringLiteral("songTile1"))));
        QCOMPARE(text(UiApp::itemIn(tile, QStringLiteral("songTileTitle"))),
                 QStringLiteral("Evening Flight"));
        tap(tile);
        QTRY_VERIFY(QFile::exists(_folder + QStringLiteral("/support/downloaded/file-flac.flac")));
    }

    void matchesAsTheServer_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("title") << QStringLiteral("evening");
        QTest::newRow("title and album, other case") << QStringLiteral("BLUE");
        QTest::newRow("artist") << QStringLiteral("meadow band");
        QTest::newRow("beyond ASCII, other case") << QStringLiteral("ÜNÏCØDE");
        QTest::newRow("nothing") << QStringLiteral("no such song anywhere");
    }

    // The server's answer to each query, then the same query with the server stopped: the kept
    // songs among what the server found, no more, no fewer.
    void matchesAsTheServer() {
        QFETCH(QString, query);
        QCoro::waitFor(search().searchSongs(query));
        QCOMPARE(search().kind(), SearchState::Kind::Loaded);
        QVERIFY(!search().isOffline());
        _online.insert(query, *search().state()->results());
    }

    void searchesTheKeptLibrary_data() { matchesAsTheServer_data(); }

    void searchesTheKeptLibrary() {
        QFETCH(QString, query);
        if (!_stopped) {
            _server.stop();
            _stopped = true;
        }
        QVERIFY(_online.contains(query));
        QCoro::waitFor(search().searchSongs(query));
        QCOMPARE(search().kind(), SearchState::Kind::Loaded);
        QVERIFY(search().isOffline());
        QVERIFY(offline().isOffline());
        QList<Song> expected;
        for (const Song &song : _online.value(query)) {
            if (_keptIds.contains(song.id))
                expected.append(song);
        }
        QCOMPARE(sortedIds(*search().state()->results()), sortedIds(expected));
    }

    // Typed into the field: the note, a song on disk plays, one not on disk is dimmed.
    void resultsPlayWhenOnDisk() {
        QVERIFY(offline().isOffline());
        _ui->router().go(QStringLiteral("/search"));
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = _ui->item(QStringLiteral("searchField"))));
        tap(field);
        _ui->type(QStringLiteral("blue hour"));
        QTRY_VERIFY(result(QStringLiteral("Morning Wave")));
        QTRY_VERIFY(noteShown());
        QCOMPARE(text(_ui->item(QStringLiteral("searchOfflineNote"))),
                 QStringLiteral("Searching your offline library"));
        QQuickItem *remote = result(QStringLiteral("Morning Wave"));
        QQuickItem *onDisk = result(QStringLiteral("Evening Flight"));
        QVERIFY(onDisk);
        QCOMPARE(remote->opacity(), 0.38);
        QCOMPARE(onDisk->opacity(), 1.0);
        _ui->screenshot(QStringLiteral("search-offline.png"));
        tap(remote);
        QTRY_COMPARE(_ui->app().messenger().lastMessage(), QStringLiteral("Not downloaded"));
        tap(onDisk);
        MusicPlayerCubit &player = _ui->app().musicPlayerCubit();
        QTRY_VERIFY(player.isPlaying());
        QCOMPARE(player.currentSongOrEmpty().id, QStringLiteral("song-flac"));
        player.requestTogglePlayPause();
        QTRY_VERIFY(!player.isPlaying());
    }

    // The server back: the search shown is made again from it, and the note goes.
    void serverBackSearchesAgain() {
        QVERIFY(_server.start(true));
        offline().requestCheck();
        QTRY_VERIFY_WITH_TIMEOUT(!offline().isOffline(), OfflineLibrary::recheckIntervalMs + 10000);
        QTRY_VERIFY(!search().isOffline());
        QTRY_COMPARE(search().kind(), SearchState::Kind::Loaded);
        QTRY_VERIFY(!noteShown());
        QVERIFY(result(QStringLiteral("Morning Wave")));
        QCOMPARE(result(QStringLiteral("Morning Wave"))->opacity(), 1.0);
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
    }

    // Off: a stopped server is the search's error, as written.
    void offIsTheWrittenError() {
        setOfflineLibrary(*_ui, false);
        _server.stop();
        QCoro::waitFor(search().searchSongs(QStringLiteral("evening")));
        QCOMPARE(search().kind(), SearchState::Kind::Error);
        QVERIFY(!search().isOffline());
        QVERIFY(!offline().isOffline());
        QTRY_VERIFY(_ui->item(QStringLiteral("searchError")));
        QVERIFY(!noteShown());
    }

    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestOfflineSearch)
#include "test_offline_search.moc"
