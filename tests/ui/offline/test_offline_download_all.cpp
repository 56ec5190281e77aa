// "Download All" keeps the playlist for offline use whichever way its songs were found: from the
// library's sheet for a playlist whose page was never opened, and from a page that loaded before
// the switch was turned on. With the reference server stopped afterwards, the playlist opens from
// the kept copy, its downloaded songs play.
#include "support/library_pages.h"

#include "app/service/api/download/download_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_cubit.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvelle;
using namespace orvelle::test;

// Both data rows share the one app and server that initTestCase starts, so a row has to end with
// the server running, the library online and the user logged in. Each row checks that no kept copy
// exists yet, triggers the download from its own menu and waits for the file and the queue. It
// then stops the server and compares the reopened page with the titles read online.
class TestOfflineDownloadAll : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReturningServer _server;
    // Declared after _dir and _server, so it would also be destroyed before them, as members go in
    // reverse order.
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] OfflineLibrary &offline() const { return _ui->app().offlineLibrary(); }
    [[nodiscard]] DownloadCubit &downloads() const { return _ui->app().downloadCubit(); }

    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    [[nodiscard]] QStringList tileTitles() const { return songTileTitles(*_ui); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_server.start());
        _ui = startLoggedIn(_server, _dir.filePath(QStringLiteral("app")));
        QVERIFY(_ui);
        QCoro::waitFor(_ui->app().settingsCubit().setDownloadQueueEnabled(true));
        QTRY_VERIFY(_ui->app().settingsCubit().downloadQueueEnabled());
    }

    void init() {
        // QML script errors surface only as warnings. Qt Test drops this pattern when a test
        // function ends, so it is set again before every data row.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
    }

    void keptWithoutAFetch_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("playlistId");
        QTest::addColumn<QString>("name");
        // The rows use different playlists, so the file kept by the first cannot upset the
        // second's check that none exists. Only the sheet row looks its playlist up by name.
        QTest::newRow("library sheet, page never opened")
            << QStringLiteral("sheet") << QStringLiteral("pl-all-formats") << QStringLiteral("All Formats");
        QTest::newRow("page loaded before the switch")
            << QStringLiteral("page") << QStringLiteral("pl-loud") << QStringLiteral("Loud");
    }

    void keptWithoutAFetch() {
        QFETCH(QString, from);
        QFETCH(QString, playlistId);
        QFETCH(QString, name);
        const QString userId = ReferenceServer::testUserId();
        QStringList online;
        if (from == QLatin1String("page")) {
            // The switch is off while the page loads, and the titles are read at that point.
            // Turning it on afterwards must not write the copy by itself, so the file seen later
            // comes from the menu item.
            setOfflineLibrary(*_ui, false);
            openPlaylist(*_ui, playlistId);
            online = tileTitles();
            setOfflineLibrary(*_ui, true);
            QVERIFY(!QFile::exists(offline().playlistPath(userId, playlistId)));
            tap(_ui->item(QStringLiteral("playlistOptionsButton")));
        } else {
            setOfflineLibrary(*_ui, true);
            _ui->router().go(QStringLiteral("/library"));
            QTRY_VERIFY(libraryRow(*_ui, name));
            QVERIFY(!QFile::exists(offline().playlistPath(userId, playlistId)));
            QQuickItem *row = libraryRow(*_ui, name);
            _ui->reveal(row);
            // Taken after reveal, since scrolling would change the row's scene position.
            const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
            QTest::mouseClick(&_ui->view(), Qt::RightButton, {}, centre);
        }
        QTRY_VERIFY(_ui->item(QStringLiteral("downloadAllItem")));
        tap(_ui->item(QStringLiteral("downloadAllItem")));
        QTRY_VERIFY(!_ui->object(QStringLiteral("playlistOptionsSheet")));
        QTRY_VERIFY(QFile::exists(offline().playlistPath(userId, playlistId)));
        // Both counts must be zero: with 0 running and 2 queued, the wait goes on.
        QTRY_VERIFY_WITH_TIMEOUT(downloads().runningCount() == 0 && downloads().queuedCount() == 0, 30000);
        // The sheet row has no titles yet, because opening the page earlier would defeat its case.
        // They are read now, while the server still answers.
        if (online.isEmpty()) {
            openPlaylist(*_ui, playlistId);
            online = tileTitles();
        }

        _server.stop();
        _ui->router().go(QStringLiteral("/library"));
        openPlaylist(*_ui, playlistId);
        QTRY_VERIFY(offline().isOffline());
        QVERIFY(_ui->item(QStringLiteral("playlistOfflineBanner")));
        QVERIFY(!_ui->item(QStringLiteral("playlistError")));
        QCOMPARE(tileTitles(), online);
        // A downloaded song plays without the server.
        QQuickItem *first = _ui->item(QStringLiteral("songTile0"));
        QCOMPARE(first->opacity(), 1.0);
        tap(first);
        MusicPlayerCubit &player = _ui->app().musicPlayerCubit();
        QTRY_VERIFY(player.isPlaying());
        player.requestTogglePlayPause();
        QTRY_VERIFY(!player.isPlaying());

        QVERIFY(_server.start());
        offline().requestCheck();
        // Allows one whole recheck interval plus 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!offline().isOffline(), OfflineLibrary::recheckIntervalMs + 10000);
        // The restarted server knows no token of the old one.
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
    }

    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestOfflineDownloadAll)
#include "test_offline_download_all.moc"
