// A start with the stored login while the server takes connections and never answers (as one
// that drops packets after the handshake): with "Keep the library for offline use" on, the kept
// library and playlist are on screen under the banner long before any request would give up, and
// once the server answers they are replaced by what it sends.
#include "support/library_pages.h"

#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/service/offline/offline_library.h"
#include "app/service/preferences/settings_cubit.h"
#include "support/silent_server.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvelle;
using namespace orvelle::test;

namespace {

const QString userId = QStringLiteral("user-tester");
const QString playlistId = QStringLiteral("pl-all-formats");

} // namespace

class TestOfflineSilentServer : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReturningServer _server;
    SilentServer _silent;
    QString _folder;
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] OfflineLibrary &offline() const { return _ui->app().offlineLibrary(); }
    [[nodiscard]] PlaylistsCubit &tree() const { return _ui->app().playlistsCubit(); }
    [[nodiscard]] SearchCubit &search() const { return _ui->app().searchCubit(); }

    [[nodiscard]] QStringList libraryRows() const { return libraryRowTitles(*_ui); }
    [[nodiscard]] QStringList tileTitles() const { return songTileTitles(*_ui); }
    [[nodiscard]] bool bannerShown() const {
        QQuickItem *item = _ui->item(QStringLiteral("offlineBannerText"));
        return item && text(item).startsWith(QStringLiteral("Offline"));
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

    // Kept: the tree after a rename (which the restarted server, from its seed, will not have)
    // and one playlist's contents.
    void keepTheLibrary() {
        setOfflineLibrary(*_ui, true);
        _ui->router().go(QStringLiteral("/library"));
        QCoro::waitFor(tree().fetchPlaylists());
        QCOMPARE(QCoro::waitFor(tree().renamePlaylist(playlistId, QStringLiteral("Kept Name"))),
                 std::optional<QString>());
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("Kept Name")));
        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        QTRY_VERIFY(tileTitles().contains(QStringLiteral("Evening Flight")));
        QTRY_VERIFY(QFile::exists(offline().treePath(userId)));
        QTRY_VERIFY(QFile::exists(offline().playlistPath(userId, playlistId)));
    }

    // The program again with the stored login and the server answering: the kept copy may stand in
    // until the first answer, but nothing on screen calls the program offline meanwhile.
    void startWithAServerThatAnswers() {
        _ui->stop();
        _ui = std::make_unique<UiApp>(_folder);
        QVERIFY(_ui->start());
        bool everShown = offline().isShownOffline();
        bool sawKeptCopy = offline().isOffline();
        const QMetaObject::Connection watch = connect(&offline(), &OfflineLibrary::offlineChanged, this, [&] {
            everShown = everShown || offline().isShownOffline();
            sawKeptCopy = sawKeptCopy || offline().isOffline();
        });
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("Kept Name")) ||
                    libraryRows().contains(QStringLiteral("All Formats")));
        QTRY_VERIFY(!offline().isOffline());
        QVERIFY(!everShown);
        disconnect(watch);
        QVERIFY(!_ui->item(QStringLiteral("offlineBannerText")));
        qInfo("kept copy stood in before the answer: %s", sawKeptCopy ? "yes" : "no");
    }

    // The program again with the stored login; the server's port now takes connections and says
    // nothing. The library and the playlist are there while every request is still unanswered.
    void startWithASilentServer() {
        _ui->stop();
        _server.stop();
        QVERIFY(_silent.listen(QHostAddress::LocalHost, _server.port()));
        _ui = std::make_unique<UiApp>(_folder);
        QVERIFY(_ui->start());
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("Kept Name")));
        QVERIFY(offline().isOffline());
        QTRY_VERIFY(bannerShown());
        // Shown while the server's info, asked at start-up, is still unanswered: start-up did not
        // wait for it to time out.
        QVERIFY(_silent.taken() > 0);
        QCOMPARE(_ui->app().serverStatusCubit().kind(), ServerStatusState::Kind::Loading);
        _ui->screenshot(QStringLiteral("library-silent-server.png"));

        // The search does not wait for the server either.
        QCoro::waitFor(search().searchSongs(QStringLiteral("evening")));
        QCOMPARE(search().kind(), SearchState::Kind::Loaded);
        QVERIFY(search().isOffline());
        QCOMPARE(search().state()->results()->size(), 1);

        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        QTRY_VERIFY(tileTitles().contains(QStringLiteral("Evening Flight")));
        QVERIFY(_ui->item(QStringLiteral("playlistOfflineBanner")));
        QVERIFY(!_ui->item(QStringLiteral("playlistError")));
        // Nothing is sent to a server that does not answer.
        const std::optional<QString> refused =
            QCoro::waitFor(tree().renamePlaylist(playlistId, QStringLiteral("Other")));
        QVERIFY(refused && refused->contains(QStringLiteral("You are offline")));
    }

    // The server answers on its port again: the fresh tree replaces the kept one, the banner goes
    // and the search is made again from the server.
    void answerReplacesTheKeptCopy() {
        _silent.close();
        QVERIFY(_server.start(true));
        // The restarted server knows no token of the old one.
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
        _ui->router().go(QStringLiteral("/library"));
        QCoro::waitFor(tree().fetchPlaylists());
        QTRY_VERIFY(libraryRows().contains(QStringLiteral("All Formats")));
        QVERIFY(!libraryRows().contains(QStringLiteral("Kept Name")));
        QTRY_VERIFY(!offline().isOffline());
        QTRY_VERIFY(!_ui->item(QStringLiteral("offlineBannerText")));
        QTRY_VERIFY(!search().isOffline());
        QTRY_COMPARE(search().kind(), SearchState::Kind::Loaded);
    }

    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestOfflineSilentServer)
#include "test_offline_silent_server.moc"
