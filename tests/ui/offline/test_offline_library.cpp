// The library kept for offline use, against the reference server that the test stops and starts
// again on the same port: off, nothing is kept and a stopped server shows its error as always; on,
// the tree and the playlists opened are kept, and with the server stopped the library and a
// playlist show the kept copy under a banner, downloaded songs play, the others are dimmed and
// say so, and every change is refused; the banner goes once the server answers again, and a start
// with the server down shows the kept library.
#include "support/library_pages.h"

#include "app/messages/messenger.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_cubit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace orvelle;
using namespace orvelle::test;

namespace {

const QString userId = QStringLiteral("user-tester");
const QString playlistId = QStringLiteral("pl-all-formats");
constexpr int recheckMs = 1000;

} // namespace

class TestOfflineLibrary : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReturningServer _server;
    QString _folder;
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] OfflineLibrary &offline() const { return _ui->app().offlineLibrary(); }
    [[nodiscard]] PlaylistsCubit &tree() const { return _ui->app().playlistsCubit(); }

    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    [[nodiscard]] QStringList libraryRows() const { return libraryRowTitles(*_ui); }
    [[nodiscard]] QQuickItem *tile(const QString &title) const { return songTile(*_ui, title); }
    // The program's re-check, short enough that a test waits for it rather than asks.
    void recheckSoon() const { offline().setRecheckInterval(recheckMs); }
    [[nodiscard]] QString banner() const {
        QQuickItem *item = _ui->item(QStringLiteral("offlineBannerText"));
        return item ? text(item) : QString();
    }
    [[nodiscard]] int keptFiles() const {
        QDir dir(_folder + QStringLiteral("/support/offline"));
        int count = 0;
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            count += int(QDir(dir.filePath(sub)).entryList(QDir::Files).size());
        return count;
    }

    void showLibrary() {
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
        QCoro::waitFor(tree().fetchPlaylists());
    }
    void showPlaylist() {
        openPlaylist(*_ui, playlistId);
        QTRY_VERIFY(tile(QStringLiteral("Evening Flight")));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_server.start());
        _folder = _dir.filePath(QStringLiteral("offline"));
        _ui = startLoggedIn(_server, _folder);
        QVERIFY(_ui);
        QCOMPARE(offline().recheckInterval(), OfflineLibrary::recheckIntervalMs);
        recheckSoon();
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
    }

    // Off, as written: nothing is kept, and the stopped server's failure is what the page shows.
    void offKeepsNothing() {
        QVERIFY(!_ui->app().settingsCubit().offlineLibraryEnabled());
        showLibrary();
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("All Formats")));
        showPlaylist();
        QCOMPARE(keptFiles(), 0);

        _server.stop();
        showLibrary();
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryError")));
        QVERIFY(!_ui->item(QStringLiteral("libraryOfflineBanner")));
        QVERIFY(!offline().isOffline());
        QVERIFY(_server.start());
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
    }

    // The switch on the settings screen; then the tree and an opened playlist are on disk.
    void onKeepsTheTreeAndPlaylists() {
        _ui->router().go(QStringLiteral("/settings"));
        QTRY_VERIFY(_ui->item(QStringLiteral("offlineLibrarySwitch")));
        tap(_ui->item(QStringLiteral("offlineLibrarySwitch")));
        QTRY_VERIFY(_ui->app().settingsCubit().offlineLibraryEnabled());
        QCOMPARE(_ui->store().getBool(settings_keys::offlineLibraryEnabled), std::optional<bool>(true));

        showLibrary();
        QTRY_VERIFY(QFile::exists(offline().treePath(userId)));
        showPlaylist();
        QTRY_VERIFY(QFile::exists(offline().playlistPath(userId, playlistId)));
        // One song on disk for the offline part.
        tap(tile(QStringLiteral("Evening Flight")));
        QTRY_VERIFY(QFile::exists(_folder + QStringLiteral("/support/downloaded/file-flac.flac")));
    }

    // The server stopped: the kept copy under the banner, on the library and the playlist.
    void serverDownShowsTheKeptCopy() {
        _server.stop();
        showLibrary();
        QTRY_VERIFY(offline().isOffline());
        QTRY_VERIFY(banner().startsWith(QStringLiteral("Offline — your library as of ")));
        QVERIFY(!offline().keptAtText().isEmpty());
        QVERIFY(banner().endsWith(offline().keptAtText()));
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("All Formats")));
        QVERIFY(!_ui->item(QStringLiteral("libraryError")));
        _ui->screenshot(QStringLiteral("library-offline.png"));

        showPlaylist();
        QVERIFY(_ui->item(QStringLiteral("playlistOfflineBanner")));
        QVERIFY(!_ui->item(QStringLiteral("playlistError")));
        QQuickItem *remote = tile(QStringLiteral("Morning Wave"));
        QVERIFY(remote);
        QCOMPARE(remote->opacity(), 0.38);
        QCOMPARE(tile(QStringLiteral("Evening Flight"))->opacity(), 1.0);
        tap(remote);
        QTRY_COMPARE(_ui->app().messenger().lastMessage(), QStringLiteral("Not downloaded"));
        _ui->screenshot(QStringLiteral("playlist-offline.png"));

        // "A user who downloaded a playlist can open it and play it with the server stopped."
        tap(tile(QStringLiteral("Evening Flight")));
        MusicPlayerCubit &player = _ui->app().musicPlayerCubit();
        QTRY_VERIFY(player.isPlaying());
        QCOMPARE(player.currentSongOrEmpty().id, QStringLiteral("song-flac"));
        player.requestTogglePlayPause();
        QTRY_VERIFY(!player.isPlaying());
    }

    void changesAreRefused_data() {
        QTest::addColumn<std::function<QCoro::Task<std::optional<QString>>(PlaylistsCubit &)>>("change");
        using Change = std::function<QCoro::Task<std::optional<QString>>(PlaylistsCubit &)>;
        QTest::newRow("create") << Change(
            [](PlaylistsCubit &c) { return c.createPlaylist(QStringLiteral("New")); });
        QTest::newRow("rename") << Change(
            [](PlaylistsCubit &c) { return c.renamePlaylist(playlistId, "Other"); });
        QTest::newRow("move") << Change(
            [](PlaylistsCubit &c) { return c.movePlaylist(playlistId, QStringLiteral("folder-rock")); });
        QTest::newRow("delete") << Change([](PlaylistsCubit &c) { return c.deletePlaylist(playlistId); });
        QTest::newRow("add") << Change(
            [](PlaylistsCubit &c) { return c.addSongToPlaylist(playlistId, QStringLiteral("song-ogg")); });
        QTest::newRow("remove") << Change([](PlaylistsCubit &c) {
            return c.removeSongFromPlaylist(playlistId, QStringLiteral("song-wav"));
        });
    }

    // Offline, every change fails at once with the same words.
    void changesAreRefused() {
        QFETCH(std::function<QCoro::Task<std::optional<QString>>(PlaylistsCubit &)>, change);
        QVERIFY(offline().isOffline());
        const std::optional<QString> failure = QCoro::waitFor(change(tree()));
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("You are offline")), qPrintable(*failure));
    }

    // The server back on its port: within one round of the re-check the banner goes by itself.
    void bannerGoesWhenTheServerAnswers() {
        QVERIFY(_server.start());
        QTRY_VERIFY_WITH_TIMEOUT(!offline().isOffline(), recheckMs + 10000);
        QTRY_VERIFY(!_ui->item(QStringLiteral("offlineBannerText")));
        // The restarted server knows no token of the old one.
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
        showLibrary();
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("All Formats")));
        QVERIFY(!offline().isOffline());
    }

    // A start with the stored login and the server down: the kept library at once.
    void startWithTheServerDown() {
        _ui->stop();
        _server.stop();
        _ui = std::make_unique<UiApp>(_folder);
        QVERIFY(_ui->start());
        recheckSoon();
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("All Formats")));
        QVERIFY(offline().isOffline());
        QTRY_VERIFY(banner().startsWith(QStringLiteral("Offline")));
        QVERIFY(_server.start());
        QTRY_VERIFY_WITH_TIMEOUT(!offline().isOffline(), recheckMs + 10000);
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
    }

    // Off again: the kept files go and a stopped server is an error again.
    void offAgainForgets() {
        QCoro::waitFor(_ui->app().settingsCubit().setOfflineLibraryEnabled(false));
        QTRY_VERIFY(!_ui->app().settingsCubit().offlineLibraryEnabled());
        QTRY_COMPARE(keptFiles(), 0);
        _server.stop();
        showLibrary();
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryError")));
        QVERIFY(!offline().isOffline());
        QVERIFY(!_ui->item(QStringLiteral("offlineBannerText")));
    }

    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestOfflineLibrary)
#include "test_offline_library.moc"
