// The download queue in a real window against the reference server, with a generated playlist of
// forty songs: three downloads run and the rest wait in tap order, a waiting or running one is
// cancelled from the tile's sheet, a failed one says so and is tried again, a downloaded song plays
// while another download hangs, and "Download All" fills the playlist with its progress in the
// header. The queue is a setting; these tests turn it on.
#include "support/library_pages.h"
#include "support/ui_app.h"

#include "app/model/remote_file.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/keychain/keychain.h"
#include "reference_server_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

namespace {

constexpr int songCount = 40;
const QString playlistId = orvelle::test::generatedPlaylistId();
const auto fileAt = orvelle::test::generatedFile;

QString fileIdAt(int row) {
    return fileAt(row).id;
}

QString downloadPath(int row) {
    return QStringLiteral("/api/songs/download/") + fileIdAt(row);
}

} // namespace

class TestDownloadQueue : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReferenceServer _server{orvelle::test::generatedPlaylistServer(songCount)};
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] DownloadCubit &downloads() const { return _ui->app().downloadCubit(); }
    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }

    [[nodiscard]] QQuickItem *page() const { return _ui->item(QStringLiteral("playlistScreen")); }
    [[nodiscard]] QQuickItem *list() const { return _ui->item(QStringLiteral("playlistList")); }
    [[nodiscard]] QQuickItem *tile(int row) const { return orvelle::test::songTileAt(*_ui, row); }
    [[nodiscard]] QString status(int row) const { return orvelle::test::songTileStatus(tile(row)); }
    [[nodiscard]] bool idle() const { return _ui->pageStackIdle(); }
    [[nodiscard]] bool opened(const QString &name) const { return orvelle::test::opened(*_ui, name); }
    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    void rightClick(QQuickItem *target) const { orvelle::test::rightClick(*_ui, target); }
    void openPlaylist() {
        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        QTRY_VERIFY(page() && page()->property("playlistId").toString() == playlistId);
        QTRY_VERIFY(list());
        QTRY_VERIFY(tile(0));
        QTRY_VERIFY(idle());
        _ui->settle(list());
    }
    // No download waits or runs, and none of the songs is on disk; the page is closed, as its tiles
    // learn of files only from the queue.
    void forgetAll() {
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(!page());
        QTRY_COMPARE(downloads().runningCount() + downloads().queuedCount(), 0);
        for (int row = 0; row < songCount; ++row) {
            downloads().requestCancel(fileIdAt(row));
            QFile::remove(fileAt(row).localPath());
        }
        QTRY_COMPARE(downloads().runningCount(), 0);
    }
    // The download requests in the order the server saw them.
    [[nodiscard]] QStringList downloadOrder() {
        QStringList out;
        for (const QJsonValue &entry : _server.requestLog()) {
            const QString path = entry[QStringLiteral("path")].toString();
            if (path.startsWith(QLatin1String("/api/songs/download/")))
                out.append(path.section(u'/', -1));
        }
        return out;
    }
    // Opens the sheet of a tile and takes its "Cancel Download".
    void cancelFromSheet(int row) {
        rightClick(tile(row));
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        QQuickItem *cancel = _ui->item(QStringLiteral("cancelDownloadItem"));
        QVERIFY(cancel && cancel->isVisible());
        QCOMPARE(text(cancel), QStringLiteral("Cancel Download"));
        tap(cancel);
        QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
    }

private Q_SLOTS:
    void initTestCase() {
        QAccessible::setActive(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        _ui = UiApp::startLoggedIn(_dir.filePath(QStringLiteral("queue")), _server.baseUrl(), token);
        QVERIFY(_ui);
        QVERIFY(!_ui->app().settingsCubit().downloadQueueEnabled());
        QCoro::waitFor(_ui->app().settingsCubit().setDownloadQueueEnabled(true));
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
        _server.clearFaults();
    }

    // Five taps: three run, two wait in tap order; a waiting one is cancelled and never asked for.
    void threeRunTheRestWait() {
        forgetAll();
        openPlaylist();
        _server.injectFault(QJsonObject{{"path", "/api/songs/download/*"}, {"delayMs", 4000}, {"times", 0}});
        _server.resetRequestLog();
        const QList<int> taps{4, 0, 2, 1, 3};
        for (int row : taps)
            tap(tile(row));
        QTRY_COMPARE(downloads().runningCount(), 3);
        QCOMPARE(downloads().queuedCount(), 2);
        for (int row : {4, 0, 2})
            QCOMPARE(status(row), QStringLiteral("indeterminate"));
        for (int row : {1, 3}) {
            QCOMPARE(status(row), QStringLiteral("queued"));
            QCOMPARE(tile(row)
                         ->findChild<QQuickItem *>(QStringLiteral("songTileIndicator"))
                         ->property("status")
                         .toString(),
                     QStringLiteral("queued"));
        }
        QCOMPARE(status(5), QStringLiteral("remote"));
        _ui->screenshot(QStringLiteral("download-queue.png"));

        // The last one waiting goes; the other waits on and runs once a place is free.
        cancelFromSheet(3);
        QCOMPARE(status(3), QStringLiteral("remote"));
        QCOMPARE(downloads().runningCount() + downloads().queuedCount(), 4);
        _server.clearFaults();
        for (int row : {4, 0, 2, 1})
            QTRY_COMPARE_WITH_TIMEOUT(status(row), QStringLiteral("downloaded"), 15000);
        QCOMPARE(downloadOrder(), (QStringList{fileIdAt(4), fileIdAt(0), fileIdAt(2), fileIdAt(1)}));
        QVERIFY(!QFile::exists(fileAt(3).localPath()));
        QCOMPARE(status(3), QStringLiteral("remote"));
    }

    // A running download cancelled from its sheet stops, leaves nothing on disk and frees its place.
    void cancelRunning() {
        forgetAll();
        openPlaylist();
        _server.injectFault(QJsonObject{{"path", downloadPath(6)}, {"stallAfter", 4096}, {"times", 1}});
        tap(tile(6));
        QTRY_COMPARE(status(6), QStringLiteral("determinate"));
        cancelFromSheet(6);
        QTRY_COMPARE(downloads().runningCount(), 0);
        QCOMPARE(status(6), QStringLiteral("remote"));
        QVERIFY(!QFile::exists(fileAt(6).localPath()));
        QTRY_VERIFY(QDir(RemoteFile::getDownloadDirectory())
                        .entryList({QStringLiteral("*.part")}, QDir::Files)
                        .isEmpty());
        // Asked for again, it downloads in full.
        tap(tile(6));
        QTRY_COMPARE(status(6), QStringLiteral("downloaded"));
    }

    // A failed download says so on its tile; a tap tries again.
    void failedThenRetried() {
        forgetAll();
        openPlaylist();
        _server.injectFault(QJsonObject{{"path", downloadPath(5)}, {"status", 500}, {"times", 1}});
        tap(tile(5));
        QTRY_COMPARE(status(5), QStringLiteral("failed"));
        QQuickItem *message = UiApp::itemIn(tile(5), QStringLiteral("songTileFailed"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(text(message), QStringLiteral("Download failed — tap to retry"));
        QVERIFY(!QFile::exists(fileAt(5).localPath()));
        // A failed tile offers no cancellation of a download that is not running.
        rightClick(tile(5));
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        QQuickItem *cancel = _ui->item(QStringLiteral("cancelDownloadItem"));
        QVERIFY(!cancel || !cancel->isVisible());
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
        tap(tile(5));
        QTRY_COMPARE(status(5), QStringLiteral("downloaded"));
        QVERIFY(!message->isVisible());
    }

    // With a download hung at a tenth of its file, a downloaded song plays at a tap.
    void playsWhileADownloadStalls() {
        forgetAll();
        openPlaylist();
        tap(tile(7));
        QTRY_COMPARE(status(7), QStringLiteral("downloaded"));
        const qint64 size = QFileInfo(fileAt(7).localPath()).size();
        QVERIFY(size > 0);
        _server.injectFault(QJsonObject{{"path", downloadPath(8)}, {"stallAfter", size / 10}, {"times", 1}});
        tap(tile(8));
        QTRY_COMPARE(status(8), QStringLiteral("determinate"));
        tap(tile(7));
        QTRY_COMPARE(player().currentSongOrEmpty().id, QStringLiteral("syn-song-000008"));
        QTRY_VERIFY(player().isPlaying());
        QCOMPARE(status(8), QStringLiteral("determinate"));
        player().requestTogglePlayPause();
        cancelFromSheet(8);
        QTRY_COMPARE(downloads().runningCount(), 0);
    }

    // "Download All" closes its sheet and the header counts the songs as they arrive; its cancel
    // button stops the rest, and a second "Download All" brings every song of the playlist.
    void downloadAllWithHeaderProgress() {
        forgetAll();
        openPlaylist();
        tap(tile(0));
        QTRY_COMPARE(status(0), QStringLiteral("downloaded"));
        _server.injectFault(QJsonObject{{"path", "/api/songs/download/*"}, {"delayMs", 300}, {"times", 0}});
        auto *progress = qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("playlistDownloadProgress")));
        QVERIFY(progress && !progress->isVisible());

        tap(_ui->item(QStringLiteral("playlistOptionsButton")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        tap(_ui->item(QStringLiteral("downloadAllItem")));
        QTRY_VERIFY(!_ui->object(QStringLiteral("playlistOptionsSheet")));
        QTRY_VERIFY(progress->isVisible());
        QQuickItem *counter = _ui->item(QStringLiteral("playlistDownloadText"));
        // The song on disk already is not asked for again.
        QCOMPARE(text(counter), QStringLiteral("Downloading 0 of %1").arg(songCount - 1));
        QTRY_COMPARE(downloads().runningCount(), 3);
        QCOMPARE(downloads().queuedCount(), songCount - 1 - 3);
        QTRY_VERIFY_WITH_TIMEOUT(text(counter) != QStringLiteral("Downloading 0 of %1").arg(songCount - 1),
                                 10000);
        QVERIFY(text(counter).endsWith(QStringLiteral(" of %1").arg(songCount - 1)));
        _ui->screenshot(QStringLiteral("download-all.png"));

        tap(_ui->item(QStringLiteral("cancelPlaylistDownloadButton")));
        QTRY_VERIFY(!progress->isVisible());
        QCOMPARE(downloads().queuedCount(), 0);
        QTRY_COMPARE(downloads().runningCount(), 0);
        int onDisk = 0;
        for (int row = 0; row < songCount; ++row)
            onDisk += QFile::exists(fileAt(row).localPath()) ? 1 : 0;
        QVERIFY2(onDisk > 1 && onDisk < songCount, qPrintable(QString::number(onDisk)));

        _server.clearFaults();
        tap(_ui->item(QStringLiteral("playlistOptionsButton")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        tap(_ui->item(QStringLiteral("downloadAllItem")));
        QTRY_VERIFY(!_ui->object(QStringLiteral("playlistOptionsSheet")));
        QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 30000);
        for (int row = 0; row < songCount; ++row)
            QVERIFY2(QFile::exists(fileAt(row).localPath()), qPrintable(fileIdAt(row)));
        QTRY_COMPARE(status(1), QStringLiteral("downloaded"));
    }

    // The hook for what keeps a record of downloads: every finished one names its song and
    // playlist, every removal through a tile's sheet too.
    void finishedAndRemovedNameTheSong() {
        forgetAll();
        openPlaylist();
        QSignalSpy finished(&downloads(), &DownloadCubit::downloadFinished);
        QSignalSpy removed(&downloads(), &DownloadCubit::downloadRemoved);
        tap(tile(2));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<Song>().id, QStringLiteral("syn-song-000003"));
        QCOMPARE(finished.at(0).at(1).toString(), playlistId);
        QCOMPARE(finished.at(0).at(2).value<RemoteFile>().id, fileIdAt(2));
        QTRY_COMPARE(status(2), QStringLiteral("downloaded"));
        rightClick(tile(2));
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        tap(_ui->item(QStringLiteral("removeFromDownloadsItem")));
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).value<Song>().id, QStringLiteral("syn-song-000003"));
        QCOMPARE(removed.at(0).at(1).toString(), playlistId);
        QTRY_COMPARE(status(2), QStringLiteral("remote"));
    }

    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestDownloadQueue)
#include "test_download_queue.moc"
