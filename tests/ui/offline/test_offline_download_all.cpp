// "Download All" keeps the playlist for offline use whichever way its songs were found: from the
// library's sheet for a playlist whose page was never opened, and from a page that loaded before
// the switch was turned on. With the reference server stopped afterwards, the playlist opens from
// the kept copy, its downloaded songs play.
#include "support/ui_app.h"

#include "app/service/api/download/download_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_cubit.h"
#include "reference_server_process.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

class TestOfflineDownloadAll : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<ReferenceServer> _server;
    quint16 _port = 0;
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] OfflineLibrary &offline() const { return _ui->app().offlineLibrary(); }
    [[nodiscard]] DownloadCubit &downloads() const { return _ui->app().downloadCubit(); }

    // The server again, on the port the program knows, and a fresh login on it.
    void startServer() {
        ReferenceServer::Options options;
        if (_port != 0)
            options.extraArgs = {QStringLiteral("--port"), QString::number(_port)};
        _server = std::make_unique<ReferenceServer>(options);
        QVERIFY2(_server->start(), qPrintable(_server->errorString()));
        _port = _server->port();
    }

    [[nodiscard]] bool idle() const { return _ui->pageStackIdle(); }
    void tap(QQuickItem *target) const {
        QVERIFY(target);
        QTRY_VERIFY(idle());
        _ui->click(target);
    }
    [[nodiscard]] QStringList tileTitles() const {
        QStringList out;
        for (int i = 0; i < 50; ++i) {
            QQuickItem *t = _ui->item(QStringLiteral("songTile%1").arg(i));
            if (t)
                out.append(text(UiApp::itemIn(t, QStringLiteral("songTileTitle"))));
        }
        return out;
    }
    [[nodiscard]] QQuickItem *libraryRow(const QString &title) const {
        for (int r = 0; r < 50; ++r) {
            QQuickItem *row = _ui->item(QStringLiteral("libraryRow%1").arg(r));
            if (row && text(UiApp::itemIn(row, QStringLiteral("rowTitle"))) == title)
                return row;
        }
        return nullptr;
    }
    void openPlaylist(const QString &playlistId) {
        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        QTRY_VERIFY(_ui->item(QStringLiteral("playlistScreen")));
        QTRY_VERIFY(!tileTitles().isEmpty());
        QTRY_VERIFY(idle());
    }
    void setOfflineSwitch(bool on) {
        QCoro::waitFor(_ui->app().settingsCubit().setOfflineLibraryEnabled(on));
        QTRY_COMPARE(_ui->app().settingsCubit().offlineLibraryEnabled(), on);
    }

private Q_SLOTS:
    void initTestCase() {
        startServer();
        const QString token =
            _server->login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        _ui = UiApp::startLoggedIn(_dir.filePath(QStringLiteral("app")), _server->baseUrl(), token);
        QVERIFY(_ui);
        QCoro::waitFor(_ui->app().settingsCubit().setDownloadQueueEnabled(true));
        QTRY_VERIFY(_ui->app().settingsCubit().downloadQueueEnabled());
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
    }

    void keptWithoutAFetch_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("playlistId");
        QTest::addColumn<QString>("name");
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
            setOfflineSwitch(false);
            openPlaylist(playlistId);
            online = tileTitles();
            setOfflineSwitch(true);
            QVERIFY(!QFile::exists(offline().playlistPath(userId, playlistId)));
            tap(_ui->item(QStringLiteral("playlistOptionsButton")));
        } else {
            setOfflineSwitch(true);
            _ui->router().go(QStringLiteral("/library"));
            QTRY_VERIFY(libraryRow(name));
            QVERIFY(!QFile::exists(offline().playlistPath(userId, playlistId)));
            QQuickItem *row = libraryRow(name);
            _ui->reveal(row);
            const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
            QTest::mouseClick(&_ui->view(), Qt::RightButton, {}, centre);
        }
        QTRY_VERIFY(_ui->item(QStringLiteral("downloadAllItem")));
        tap(_ui->item(QStringLiteral("downloadAllItem")));
        QTRY_VERIFY(!_ui->object(QStringLiteral("playlistOptionsSheet")));
        QTRY_VERIFY(QFile::exists(offline().playlistPath(userId, playlistId)));
        QTRY_VERIFY_WITH_TIMEOUT(downloads().runningCount() == 0 && downloads().queuedCount() == 0, 30000);
        if (online.isEmpty()) {
            openPlaylist(playlistId);
            online = tileTitles();
        }

        _server->stop();
        _ui->router().go(QStringLiteral("/library"));
        openPlaylist(playlistId);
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

        startServer();
        offline().requestCheck();
        QTRY_VERIFY_WITH_TIMEOUT(!offline().isOffline(), OfflineLibrary::recheckIntervalMs + 10000);
        // The restarted server knows no token of the old one.
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
    }

    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestOfflineDownloadAll)
#include "test_offline_download_all.moc"
