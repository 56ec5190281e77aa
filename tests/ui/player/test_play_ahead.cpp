// With "Continue with the next song" on, in a real window against the reference server: the next
// song of a playlist that is not on disk is downloaded while the one before it plays and follows it;
// one whose download is still running when the song before it ends is shown waiting in the mini
// player and starts once it is there.
#include "support/library_pages.h"
#include "support/ui_app.h"

#include "app/model/remote_file.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_cubit.h"
#include "reference_server_process.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

namespace {

constexpr int songCount = 4;
const QString playlistId = orvelle::test::generatedPlaylistId();
const auto songIdAt = orvelle::test::generatedSongId;
const auto fileAt = orvelle::test::generatedFile;

} // namespace

class TestPlayAhead : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReferenceServer _server{orvelle::test::generatedPlaylistServer(songCount)};
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }
    [[nodiscard]] QQuickItem *tile(int row) const { return orvelle::test::songTileAt(*_ui, row); }
    [[nodiscard]] QString status(int row) const { return orvelle::test::songTileStatus(tile(row)); }
    [[nodiscard]] bool idle() const { return _ui->pageStackIdle(); }
    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    void openPlaylist() {
        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        QTRY_VERIFY(_ui->item(QStringLiteral("playlistList")));
        QTRY_VERIFY(tile(songCount - 1));
        QTRY_VERIFY(idle());
    }
    [[nodiscard]] QString miniPlayerText(const char *name) const {
        return text(_ui->item(QString::fromLatin1(name)));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        _ui = UiApp::startLoggedIn(_dir.filePath(QStringLiteral("ahead")), _server.baseUrl(), token);
        QVERIFY(_ui);
        QCoro::waitFor(_ui->app().settingsCubit().setContinuousPlayEnabled(true));
        for (int row = 0; row < songCount; ++row)
            QFile::remove(fileAt(row).localPath());
    }

    void cleanupTestCase() { _ui.reset(); }

    // One download at a time (the download queue off): the first song is downloaded and played by
    // taps; the second comes while the first plays and follows it; the third is still coming when
    // the second ends, so the player shows it waiting, then plays it.
    void theNextSongsComeWhileTheOnesBeforePlay() {
        QVERIFY(!_ui->app().settingsCubit().downloadQueueEnabled());
        openPlaylist();
        tap(tile(0));
        QTRY_COMPARE(status(0), QStringLiteral("downloaded"));
        QCOMPARE(status(1), QStringLiteral("remote"));
        // The third song's file answers only well after the second one has ended.
        _server.injectFault(QJsonObject{{"path", QStringLiteral("/api/songs/download/") + fileAt(2).id},
                                        {"delayMs", 5000},
                                        {"times", 1}});
        tap(tile(0));
        QTRY_COMPARE(player().currentSongOrEmpty().id, songIdAt(0));
        QVERIFY(player().isPlaying());
        QCOMPARE(player().queueLength(), songCount);

        // Downloaded ahead, its tile following the single download as after a tap.
        QTRY_COMPARE(status(1), QStringLiteral("downloaded"));
        QVERIFY(QFile::exists(fileAt(1).localPath()));
        QTRY_COMPARE_WITH_TIMEOUT(player().currentSongOrEmpty().id, songIdAt(1), 10000);
        QVERIFY(player().isPlaying());

        // The third is on its way: at the second one's end the mini player shows it waiting.
        QTRY_COMPARE(status(2), QStringLiteral("indeterminate"));
        QTRY_COMPARE_WITH_TIMEOUT(player().processingState(), QStringLiteral("buffering"), 10000);
        QCOMPARE(player().currentSongOrEmpty().id, songIdAt(2));
        QVERIFY(player().isPlaying());
        QCOMPARE(miniPlayerText("miniPlayerTitle"), player().title());
        QCOMPARE(miniPlayerText("miniPlayerArtist"), QStringLiteral("Downloading…"));
        _ui->screenshot(QStringLiteral("play-ahead-waiting.png"));

        QTRY_COMPARE_WITH_TIMEOUT(player().processingState(), QStringLiteral("ready"), 15000);
        QCOMPARE(player().currentSongOrEmpty().id, songIdAt(2));
        QVERIFY(player().isPlaying());
        QCOMPARE(status(2), QStringLiteral("downloaded"));
        QCOMPARE(miniPlayerText("miniPlayerArtist"), player().artist());
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());
    }
};

QTEST_MAIN(TestPlayAhead)
#include "test_play_ahead.moc"
