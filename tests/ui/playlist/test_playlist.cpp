// The playlist page and its song tiles in a real window against the reference server: the rows in
// the server's order, downloads with their progress ring, playing from disk into the session's
// null sink, the tile's sheet, and the page following every change of the library.
#include "support/library_pages.h"
#include "support/ui_app.h"

#include "app/messages/messenger.h"
#include "app/model/remote_file.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/audio/audio_test_support.h"
#include "platform/keychain/keychain.h"
#include "reference_server_process.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

using namespace orvelle;
using orvelle::test::MonitorRecorder;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

namespace {

// The id has to agree with the one inside the stored user in initTestCase(), because both the
// direct requests here and the request counts for the page's own fetches contain it in their path.
const QString userId = QStringLiteral("user-tester");

// An object without an accessible interface gives "<missing>" instead of a null access, so a
// comparison fails with a readable text.
QString accessibleName(QObject *item) {
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<missing>");
}

// Only id and format are set; the tests use the result for nothing but localPath().
RemoteFile remoteFile(const QString &id, const QString &format) {
    RemoteFile f;
    f.id = id;
    f.format = format;
    return f;
}

} // namespace

// Every state a tile's indicator passes through, in order, with its accessible name.
class IndicatorTrace : public QObject {
    Q_OBJECT

public:
    // The string form of connect is needed because the indicator is known here only as a
    // QQuickItem, which declares neither signal. The record() at the end stores the state before
    // any change, so a trace made before the tap starts with "remote".
    explicit IndicatorTrace(QQuickItem *indicator)
        : _indicator(indicator) {
        connect(indicator, SIGNAL(statusChanged()), this, SLOT(record()));
        connect(indicator, SIGNAL(progressChanged()), this, SLOT(record()));
        record();
    }

    // Equal neighbours are merged: a ring that advances through ten progress steps leaves a single
    // "determinate" here.
    QStringList statuses;
    // One entry per signal, not merged, so every progress step is kept with its percentage. The
    // indexes therefore don't match those of statuses.
    QStringList names;

    // The statuses as drawn: the tile looks at the disk in the same turn of the event loop in which
    // a download ends, so a cloud between the ring and the check mark is never shown.
    [[nodiscard]] QStringList shown() const {
        // With remote, indeterminate, determinate, remote, downloaded the entry at index 3 is
        // dropped and four remain. The first entry is kept even if "downloaded" follows it
        // directly, and so is a "remote" at the very end, which is how a failed download would
        // look.
        QStringList out;
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            const bool transient = i > 0 && i + 1 < statuses.size() &&
                                   statuses[i] == QLatin1String("remote") &&
                                   statuses[i + 1] == QLatin1String("downloaded");
            if (!transient)
                out.append(statuses[i]);
        }
        return out;
    }

public Q_SLOTS:
    // Serves both signals. A progress change leaves the status as it was, so it adds a name but no
    // status.
    void record() {
        if (!_indicator)
            return;
        const QString status = _indicator->property("status").toString();
        if (statuses.isEmpty() || statuses.last() != status)
            statuses.append(status);
        names.append(accessibleName(_indicator));
    }

private:
    // The indicator belongs to its tile, which the list may destroy while the trace lives on; the
    // pointer then turns null and record() does nothing.
    QPointer<QQuickItem> _indicator;
};

class TestPlaylist : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReferenceServer _server;
    // Used for the direct requests of the tests and also written to the keychain, so the app runs
    // with the same login.
    QString _token;
    // Created only after the settings and the token are in place, and declared after the folder
    // and the server, so that it never outlives them.
    std::unique_ptr<UiApp> _ui;
    // A playlist of three songs made for these tests, and its songs' titles in server order.
    QString _threeId;
    // Same order as the songs posted in initTestCase(): song-wav, song-flac, song-ogg.
    const QStringList _threeTitles{"Morning Wave", "Evening Flight", "Meadow Song"};

    [[nodiscard]] DownloadCubit &downloads() const { return _ui->app().downloadCubit(); }
    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }

    [[nodiscard]] QQuickItem *page() const { return _ui->item(QStringLiteral("playlistScreen")); }
    // Null when the page shows its error in place of the rows; followsTheTree() checks for that.
    [[nodiscard]] QQuickItem *list() const { return _ui->item(QStringLiteral("playlistList")); }
    [[nodiscard]] QString headerName() const { return text(_ui->item(QStringLiteral("playlistHeaderName"))); }

    [[nodiscard]] QStringList tileTitles() const { return orvelle::test::songTileTitles(*_ui); }
    [[nodiscard]] QQuickItem *tile(const QString &title) const {
        return orvelle::test::songTile(*_ui, title);
    }
    [[nodiscard]] static QQuickItem *indicator(QQuickItem *tile) {
        return orvelle::test::songTileIndicator(tile);
    }
    [[nodiscard]] QString status(const QString &title) const {
        return orvelle::test::songTileStatus(tile(title));
    }
    [[nodiscard]] bool opened(const QString &name) const { return orvelle::test::opened(*_ui, name); }
    [[nodiscard]] bool idle() const { return _ui->pageStackIdle(); }
    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    void rightClick(QQuickItem *target) const { orvelle::test::rightClick(*_ui, target); }
    void pressAndHold(QQuickItem *target) const { orvelle::test::pressAndHold(*_ui, target); }

    // Asks the server directly, past everything the app holds in memory, so it shows what was
    // really stored. A reply without "Songs" gives an empty list, which fails the comparisons made
    // with it.
    [[nodiscard]] QStringList serverSongIds(const QString &playlistId) {
        QStringList out;
        const auto reply = _server.request(
            "GET", QStringLiteral("/api/users/%1/playlists/%2").arg(userId, playlistId), {}, _token);
        for (const QJsonValue &v : reply.json().object()[QStringLiteral("Songs")].toArray())
            out.append(v[QStringLiteral("ID")].toString());
        return out;
    }

    // Opens the playlist's page and waits for its rows.
    void openPlaylist(const QString &playlistId) {
        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        // The id is compared too, because the page of an earlier test may still be open and would
        // satisfy page() alone.
        QTRY_VERIFY(page() && page()->property("playlistId").toString() == playlistId);
        // The list appears only once the playlist has been loaded, and the rows can be clicked
        // reliably only after the transition has ended and the list has settled.
        QTRY_VERIFY(list());
        QTRY_VERIFY(idle());
        _ui->settle(list());
    }

    // The file is gone from disk and no tile of it is downloading.
    void forget(const RemoteFile &file) {
        // The result is ignored on purpose of the rule above: a file that was never there is as
        // good as one just removed.
        QFile::remove(file.localPath());
        // The app has a single download state for all tiles, and taps are ignored while it is
        // loading. A download left over from an earlier test would swallow the first tap of the
        // next one.
        QTRY_VERIFY(downloads().kind() != DownloadState::Kind::Loading);
    }

private Q_SLOTS:
    void initTestCase() {
        QAccessible::setActive(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());

        // A playlist of three songs, straight in the root folder.
        _threeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject created{{"name", "Three Songs"},
                                  {"id", _threeId},
                                  {"parent_folder_id", ReferenceServer::testRootFolderId()}};
        QCOMPARE(_server
                     .request("POST", QStringLiteral("/api/users/%1/playlists").arg(userId),
                              QJsonDocument(created).toJson(), _token)
                     .status,
                 201);
        for (const char *song : {"song-wav", "song-flac", "song-ogg"}) {
            QCOMPARE(_server
                         .request("POST",
                                  QStringLiteral("/api/users/%1/playlists/%2/songs").arg(userId, _threeId),
                                  QJsonDocument(QJsonObject{{"song_id", song}}).toJson(), _token)
                         .status,
                     200);
        }

        _ui = UiApp::startLoggedIn(_dir.filePath(QStringLiteral("playlist")), _server.baseUrl(), _token);
        QVERIFY(_ui);
    }

    // Runs before every test function and every data row. The warning pattern must be set here
    // each time, since Qt Test forgets it when a test function ends.
    void init() {
        // A destroyed tile, sheet or page is never touched by a late answer.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
        // A fault that was injected but not used up, for instance because its test stopped early,
        // must not hit the requests of the next test.
        _server.clearFaults();
    }

    void opensFromTheLibrary() {
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY_WITH_TIMEOUT(orvelle::test::libraryRow(*_ui, QStringLiteral("All Formats")), 10000);
        tap(orvelle::test::libraryRow(*_ui, QStringLiteral("All Formats")));
        QTRY_VERIFY(page());
        QCOMPARE(page()->property("location").toString(), QStringLiteral("/library/playlist/pl-all-formats"));
        QTRY_COMPARE(headerName(), QStringLiteral("All Formats"));
        // The title never names the playlist; the owner is always "You".
        QCOMPARE(text(UiApp::itemIn(page(), QStringLiteral("appBarTitle"))), QStringLiteral("Playlist"));
        QCOMPARE(text(_ui->item(QStringLiteral("playlistHeaderOwner"))), QStringLiteral("You"));
        QCOMPARE(_ui->item(QStringLiteral("playlistHeaderCover"))->width(), 128.0);
        QTRY_COMPARE(tileTitles(),
                     (QStringList{"Morning Wave", "Evening Flight", "Blue Moon Rising", "Variable Skies",
                                  "Green Light", "Meadow Song", "Timeless", "Capital Letters"}));
        // Song rows show their album's cover once it is cached.
        QTRY_VERIFY(UiApp::itemIn(tile("Morning Wave"), QStringLiteral("songTileCover"))
                        ->property("coverShown")
                        .toBool());
        QCOMPARE(status("Morning Wave"), QStringLiteral("remote"));
        QCOMPARE(accessibleName(indicator(tile("Morning Wave"))), QStringLiteral("Download"));
        QVERIFY(UiApp::truncatedTexts(page()).isEmpty());
        // The back control returns to the folder it came from.
        tap(UiApp::itemIn(page(), QStringLiteral("appBarLeading")));
        QTRY_VERIFY(!page());
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
    }

    // Qt Test calls initTestCase() before any data function, so _threeId is already filled in
    // here. The three titles are right only as long as this runs before removeFromPlaylist().
    void rowsInServerOrder_data() {
        QTest::addColumn<QString>("playlistId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("empty: the header alone") << "pl-empty"
                                                 << "Empty Playlist" << QStringList{};
        QTest::newRow("three songs: header and three rows") << _threeId << "Three Songs" << _threeTitles;
    }

    void rowsInServerOrder() {
        QFETCH(QString, playlistId);
        QFETCH(QString, name);
        QFETCH(QStringList, titles);
        openPlaylist(playlistId);
        QTRY_COMPARE(headerName(), name);
        QTRY_COMPARE(tileTitles(), titles);
        // The header first, then one row per song.
        auto *header = list()->property("headerItem").value<QQuickItem *>();
        QVERIFY(header && header->isVisible());
        // The count comes from the list itself and the titles from the tiles, so together they
        // show that no row lacks its tile.
        QCOMPARE(list()->property("count").toInt(), titles.size());
        // The header and the tiles lie in the same content item, so their y values can be compared
        // without mapping, whatever the scroll position.
        if (!titles.isEmpty())
            QVERIFY(_ui->item(QStringLiteral("songTile0"))->y() >= header->y() + header->height());
        if (titles.isEmpty())
            _ui->screenshot(QStringLiteral("playlist-empty.png"));
    }

    // Tap: the ring fills, a check mark follows, and the next tap (Enter here) plays the song.
    void downloadThenPlay() {
        const RemoteFile file = remoteFile(QStringLiteral("file-flac"), QStringLiteral("flac"));
        forget(file);
        openPlaylist(_threeId);
        QQuickItem *song = tile(QStringLiteral("Evening Flight"));
        QTRY_COMPARE(status(QStringLiteral("Evening Flight")), QStringLiteral("remote"));
        // Must exist before the tap, or the trace would miss the starting "remote" and perhaps the
        // first ring.
        IndicatorTrace trace(indicator(song));
        tap(song);
        QTRY_COMPARE(status(QStringLiteral("Evening Flight")), QStringLiteral("downloaded"));
        // The file is already complete on disk when the check mark shows, so no waiting is needed
        // here.
        QVERIFY(QFile::exists(file.localPath()));
        // Unknown size at first, then the share received; never played by itself.
        QCOMPARE(trace.shown(), (QStringList{"remote", "indeterminate", "determinate", "downloaded"}));
        // The last step must be reported in full before the check mark replaces the ring; a jump
        // from, say, 80 % straight to the end would fail here.
        QVERIFY2(trace.names.contains(QStringLiteral("Downloading 100 %")),
                 qPrintable(trace.names.join('|')));
        QCOMPARE(trace.names.last(), QStringLiteral("Downloaded"));
        QVERIFY(!player().hasSong());
        // The other tiles took no part.
        QCOMPARE(status(QStringLiteral("Morning Wave")), QStringLiteral("remote"));

        // Started before the song, so that the recording covers its first moments.
        MonitorRecorder recorder;
        QVERIFY(recorder.start());
        // The arrows walk the tiles with a visible focus; Enter on the focused tile taps it.
        _ui->key(Qt::Key_Up);
        // Up leads from row 1 to row 0 and Down back again, so the focus checked below was given
        // by a key and not by the earlier tap.
        QTRY_VERIFY(tile(QStringLiteral("Morning Wave"))->hasActiveFocus());
        _ui->key(Qt::Key_Down);
        QTRY_VERIFY(song->hasActiveFocus());
        QVERIFY(song->property("visualFocus").toBool());
        _ui->screenshot(QStringLiteral("playlist-tile-focus.png"));
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(player().isPlaying());
        QCOMPARE(player().currentSongOrEmpty().id, QStringLiteral("song-flac"));
        // The tapped song is queued alone; the two other songs of the playlist don't follow it.
        QCOMPARE(player().queueLength(), 1);
        // isPlaying() is only the player's own word. The level measured over half a second shows
        // that sound really reached the sink.
        QVERIFY(recorder.levelOver(0.5) > orvelle::test::audibleLevel);
        // The last row stays clear of the mini player.
        QTRY_COMPARE(list()->property("bottomMargin").toReal(), 100.0);
        // This is a toggle, so it may be sent only while the song is known to be playing;
        // otherwise it would start playback instead of leaving the following tests silent.
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());
    }

    // Without a content length the ring turns until the file is complete.
    void unknownSizeShowsATurningRing() {
        const RemoteFile file = remoteFile(QStringLiteral("file-ogg"), QStringLiteral("ogg"));
        forget(file);
        openPlaylist(_threeId);
        // A chunked reply carries no Content-Length, so no share can be computed and "determinate"
        // must be absent from the trace. The fault is limited to one request.
        _server.injectFault(
            QJsonObject{{"path", "/api/songs/download/file-ogg"}, {"transfer", "chunked"}, {"times", 1}});
        IndicatorTrace trace(indicator(tile(QStringLiteral("Meadow Song"))));
        tap(tile(QStringLiteral("Meadow Song")));
        QTRY_COMPARE(status(QStringLiteral("Meadow Song")), QStringLiteral("downloaded"));
        QCOMPARE(trace.shown(), (QStringList{"remote", "indeterminate", "downloaded"}));
        // contains() compares whole strings, so "Downloading 40 %" would not pass for the plain
        // "Downloading" of a ring without a known size.
        QVERIFY(trace.names.contains(QStringLiteral("Downloading")));
    }

    // While one download runs every tile ignores taps; afterwards the next tap starts its own.
    void oneDownloadAtATime() {
        const RemoteFile slow = remoteFile(QStringLiteral("file-wav"), QStringLiteral("wav"));
        const RemoteFile other = remoteFile(QStringLiteral("file-m4a"), QStringLiteral("m4a"));
        forget(slow);
        forget(other);
        openPlaylist(QStringLiteral("pl-all-formats"));
        // The delay keeps the first download running through the second tap and the three
        // screenshots.
        _server.injectFault(QJsonObject{{"path", "/api/songs/download/file-wav"}, {"delayMs", 2500}});
        // Starts the count at zero, so requests of earlier tests can't spoil the check that the
        // second file was never asked for.
        _server.resetRequestLog();
        tap(tile(QStringLiteral("Morning Wave")));
        QTRY_COMPARE(status(QStringLiteral("Morning Wave")), QStringLiteral("indeterminate"));
        tap(tile(QStringLiteral("Green Light")));
        // Gives the ignored tap time to take effect if it were going to; without these frames the
        // two checks below could pass too early.
        _ui->waitFrames(3);
        QCOMPARE(downloads().fileId(), QStringLiteral("file-wav"));
        QCOMPARE(status(QStringLiteral("Green Light")), QStringLiteral("remote"));
        // Downloaded, downloading and not downloaded rows side by side.
        _ui->screenshot(QStringLiteral("playlist-page.png"));
        _ui->view().resize(720, 560);
        _ui->screenshot(QStringLiteral("playlist-page-min.png"));
        _ui->view().resize(1920, 1080);
        _ui->screenshot(QStringLiteral("playlist-page-1920.png"));
        // Back to the usual size, because later tests expect the rows to have room.
        _ui->view().resize(1120, 780);
        // The server's delay alone takes up 2.5 s of the usual 5 s limit of QTRY_COMPARE, hence
        // the longer one.
        QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("Morning Wave")), QStringLiteral("downloaded"),
                                  10000);
        // Checked after the first download has ended: the early tap was dropped, not queued for
        // later.
        QCOMPARE(_server.requestCount(QStringLiteral("/api/songs/download/file-m4a")), 0);
        tap(tile(QStringLiteral("Green Light")));
        QTRY_COMPARE(status(QStringLiteral("Green Light")), QStringLiteral("downloaded"));
        QVERIFY(QFile::exists(other.localPath()));
    }

    // Two songs of one file: both rows show the ring and both end with the check mark.
    void sharedFileShowsOnEveryRow() {
        forget(remoteFile(QStringLiteral("file-shared"), QStringLiteral("mp3")));
        openPlaylist(QStringLiteral("pl-edge-cases"));
        // Long enough for the polling to catch both rows with their ring before the file arrives.
        _server.injectFault(QJsonObject{{"path", "/api/songs/download/file-shared"}, {"delayMs", 600}});
        tap(tile(QStringLiteral("Shared Two")));
        // Waits on the row that was not tapped, which can only change through the shared file. The
        // tapped row can then be compared at once, and "Two Files" shows that songs with another
        // file stay as they were.
        QTRY_COMPARE(status(QStringLiteral("Shared One")), QStringLiteral("indeterminate"));
        QCOMPARE(status(QStringLiteral("Shared Two")), QStringLiteral("indeterminate"));
        QCOMPARE(status(QStringLiteral("Two Files")), QStringLiteral("remote"));
        QTRY_COMPARE(status(QStringLiteral("Shared One")), QStringLiteral("downloaded"));
        QCOMPARE(status(QStringLiteral("Shared Two")), QStringLiteral("downloaded"));
    }

    // A failed download says nothing, leaves the cloud, and the next tap tries again.
    void failedDownloadRetries() {
        const RemoteFile file = remoteFile(QStringLiteral("file-mp3-vbr"), QStringLiteral("mp3"));
        forget(file);
        openPlaylist(QStringLiteral("pl-all-formats"));
        _server.injectFault(QJsonObject{{"path", "/api/songs/download/file-mp3-vbr"}, {"status", 500}});
        // Taken before the tap, since messages of earlier tests may still be stored; only an
        // unchanged text proves that the failure stayed silent.
        const QString lastMessage = _ui->app().messenger().lastMessage();
        tap(tile(QStringLiteral("Variable Skies")));
        QTRY_COMPARE(downloads().kind(), DownloadState::Kind::Error);
        QCOMPARE(status(QStringLiteral("Variable Skies")), QStringLiteral("remote"));
        QCOMPARE(_ui->app().messenger().lastMessage(), lastMessage);
        QVERIFY(!QFile::exists(file.localPath()));
        // The injected 500 was spent on the first request, so this one gets the file without the
        // fault being cleared.
        tap(tile(QStringLiteral("Variable Skies")));
        QTRY_COMPARE(status(QStringLiteral("Variable Skies")), QStringLiteral("downloaded"));
    }

    // Such a song also shows the cloud, but a tap has nothing to fetch: it ends in a message, with
    // no request and no loading state.
    void songWithoutFiles() {
        openPlaylist(QStringLiteral("pl-edge-cases"));
        QQuickItem *song = tile(QStringLiteral("No Files"));
        QCOMPARE(status(QStringLiteral("No Files")), QStringLiteral("remote"));
        _server.resetRequestLog();
        tap(song);
        QTRY_COMPARE(_ui->app().messenger().lastMessage(), QStringLiteral("No available file to play."));
        QTRY_VERIFY(_ui->item(QStringLiteral("snackBar")));
        QCOMPARE(_server.requestCount(QStringLiteral("/api/songs/download")), 0);
        QVERIFY(downloads().kind() != DownloadState::Kind::Loading);
        // The short sheet: removal from the playlist only.
        rightClick(song);
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        QVERIFY(_ui->item(QStringLiteral("removeFromPlaylistItem")));
        QVERIFY(!_ui->item(QStringLiteral("removeFromDownloadsItem")));
        _ui->key(Qt::Key_Escape);
        // Checks object() rather than opened(): the sheet must be gone altogether, after which the
        // focus returns to the tile it was opened from.
        QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
        QTRY_VERIFY(song->hasActiveFocus());
    }

    // The long sheet of a downloaded song; the deletion turns the tile back to the cloud.
    void removeFromDownloads() {
        const RemoteFile file = remoteFile(QStringLiteral("file-flac"), QStringLiteral("flac"));
        openPlaylist(_threeId);
        // The file is usually there from downloadThenPlay(). Fetching it when missing lets this
        // test run on its own too.
        if (!QFile::exists(file.localPath())) {
            tap(tile(QStringLiteral("Evening Flight")));
            QTRY_COMPARE(status(QStringLiteral("Evening Flight")), QStringLiteral("downloaded"));
        }
        QQuickItem *song = tile(QStringLiteral("Evening Flight"));
        QTRY_COMPARE(status(QStringLiteral("Evening Flight")), QStringLiteral("downloaded"));
        // The keyboard's long press.
        song->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Menu);
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        QCOMPARE(text(_ui->item(QStringLiteral("removeFromPlaylistItem"))),
                 QStringLiteral("Remove from Playlist"));
        QCOMPARE(text(_ui->item(QStringLiteral("removeFromDownloadsItem"))),
                 QStringLiteral("Remove from Downloads"));
        // The first entry takes the focus by itself, so the sheet can be used by keyboard right
        // after it opens.
        QTRY_VERIFY(_ui->item(QStringLiteral("removeFromPlaylistItem"))->hasActiveFocus());
        _ui->screenshot(QStringLiteral("playlist-song-sheet.png"));
        _ui->view().resize(720, 560);
        _ui->screenshot(QStringLiteral("playlist-song-sheet-min.png"));
        _ui->view().resize(1120, 780);
        tap(_ui->item(QStringLiteral("removeFromDownloadsItem")));
        QTRY_COMPARE(_ui->app().messenger().lastMessage(), QStringLiteral("Removed from downloads"));
        QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
        QTRY_COMPARE(status(QStringLiteral("Evening Flight")), QStringLiteral("remote"));
        QVERIFY(!QFile::exists(file.localPath()));
        // Only the local copy is deleted. The song keeps its place in the playlist on the server,
        // which still holds all three at this point of the run.
        QCOMPARE(serverSongIds(_threeId).size(), 3);
    }

    // A deletion that fails on disk is not reported as done.
    void failedDeletionIsReported() {
        const RemoteFile file = remoteFile(QStringLiteral("file-wav"), QStringLiteral("wav"));
        openPlaylist(_threeId);
        if (!QFile::exists(file.localPath())) {
            tap(tile(QStringLiteral("Morning Wave")));
            QTRY_COMPARE(status(QStringLiteral("Morning Wave")), QStringLiteral("downloaded"));
        }
        // The sheet is opened while the real file is still there, so it offers the deletion; the
        // file is swapped for a folder only afterwards.
        rightClick(tile(QStringLiteral("Morning Wave")));
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        // A folder where the file was cannot be deleted as a song file.
        QVERIFY(QFile::remove(file.localPath()));
        QVERIFY(QDir().mkpath(file.localPath()));
        tap(_ui->item(QStringLiteral("removeFromDownloadsItem")));
        QTRY_COMPARE(_ui->app().messenger().lastMessage(),
                     QStringLiteral("Could not remove the file from the downloads."));
        QCOMPARE(downloads().kind(), DownloadState::Kind::Error);
        // The folder must survive the failed deletion. It is then removed here, because
        // QFile::exists() is also true for a folder and later tests would take the song for
        // downloaded.
        QVERIFY(QFileInfo(file.localPath()).isDir());
        QVERIFY(QDir(file.localPath()).removeRecursively());
    }

    // Removed on the server; the row goes with the reload that the new tree brings.
    void removeFromPlaylist() {
        openPlaylist(_threeId);
        QTRY_COMPARE(tileTitles(), _threeTitles);
        pressAndHold(tile(QStringLiteral("Meadow Song")));
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        tap(_ui->item(QStringLiteral("removeFromPlaylistItem")));
        QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
        // Compared without waiting, as the sheet closes only once the server has answered. The
        // rows below need a wait, since their reload comes after that.
        QCOMPARE(serverSongIds(_threeId), (QStringList{"song-wav", "song-flac"}));
        QTRY_COMPARE(tileTitles(), (QStringList{"Morning Wave", "Evening Flight"}));

        // A refused removal closes the sheet and keeps the row.
        _server.injectFault(
            QJsonObject{{"path", "/api/users/*/playlists/*/songs/*"}, {"method", "DELETE"}, {"status", 500}});
        rightClick(tile(QStringLiteral("Morning Wave")));
        QTRY_VERIFY(opened(QStringLiteral("songTileSheet")));
        tap(_ui->item(QStringLiteral("removeFromPlaylistItem")));
        QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
        QCOMPARE(serverSongIds(_threeId).size(), 2);
        // With the removal refused there is no new tree and hence no reload, so the rows are
        // simply still there.
        QCOMPARE(tileTitles(), (QStringList{"Morning Wave", "Evening Flight"}));
    }

    void renameFromTheHeader() {
        openPlaylist(_threeId);
        QTRY_COMPARE(headerName(), QStringLiteral("Three Songs"));
        tap(_ui->item(QStringLiteral("playlistOptionsButton")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        tap(_ui->item(QStringLiteral("renamePlaylistItem")));
        QTRY_VERIFY(opened(QStringLiteral("renamePlaylistDialog")));
        // Sets the text as a whole instead of typing it, which replaces the old name without
        // having to select it first.
        _ui->item(QStringLiteral("renameField"))->setProperty("text", QStringLiteral("Two Songs"));
        tap(_ui->item(QStringLiteral("renameConfirm")));
        // The new name stays for the rest of the run; followsTheTree() expects it in the header.
        QTRY_COMPARE(headerName(), QStringLiteral("Two Songs"));
        QTRY_VERIFY(!_ui->object(QStringLiteral("playlistOptionsSheet")));
    }

    // Any change of the tree reloads the open page; a deleted playlist leaves the page open with
    // the server's error.
    void followsTheTree() {
        openPlaylist(_threeId);
        // Read after the page has loaded, so its own first fetch is included and exactly one more
        // is expected.
        const int fetches =
            _server.requestCount(QStringLiteral("/api/users/user-tester/playlists/") + _threeId);
        // The song goes into another playlist, which shows that the open page reloads for any
        // change and not just for its own.
        QCoro::waitFor(_ui->app().playlistsCubit().addSongToPlaylist(QStringLiteral("pl-loud"),
                                                                     QStringLiteral("song-m4a")));
        QTRY_COMPARE(_server.requestCount(QStringLiteral("/api/users/user-tester/playlists/") + _threeId),
                     fetches + 1);
        QTRY_COMPARE(tileTitles(), (QStringList{"Morning Wave", "Evening Flight"}));

        // Moved into a folder, it stays on its page.
        QCOMPARE(
            QCoro::waitFor(_ui->app().playlistsCubit().movePlaylist(_threeId, QStringLiteral("folder-rock"))),
            std::nullopt);
        QTRY_VERIFY(list());
        QTRY_COMPARE(tileTitles(), (QStringList{"Morning Wave", "Evening Flight"}));
        QCOMPARE(headerName(), QStringLiteral("Two Songs"));

        // From here on _threeId names nothing on the server, so tests that use the three songs
        // have to come earlier.
        QCoro::waitFor(_ui->app().playlistsCubit().deletePlaylist(_threeId));
        QTRY_VERIFY(_ui->item(QStringLiteral("playlistError")));
        QVERIFY(page());
        QVERIFY(!list());
        QVERIFY(!_ui->property(QStringLiteral("playlistError"), "message").toString().isEmpty());
        _ui->screenshot(QStringLiteral("playlist-error.png"));
    }

    // In a window too small for every row the list hands tiles that scroll out to the rows that
    // scroll in; each shown tile still shows its own song's file state and album cover.
    void reusedTilesFollowTheirSong() {
        _ui->view().resize(720, 560);
        openPlaylist(QStringLiteral("pl-all-formats"));
        QQuickItem *view = list();
        const auto checkShown = [&] {
            for (QQuickItem *t : view->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (!t->objectName().startsWith(QLatin1String("songTile")) || !t->isVisible())
                    continue;
                const QString albumId = t->property("song").value<Song>().albumId;
                const RemoteFile file = t->property("song").value<Song>().songFiles.value(0);
                QCOMPARE(indicator(t)->property("status").toString(), QFile::exists(file.localPath())
                                                                          ? QStringLiteral("downloaded")
                                                                          : QStringLiteral("remote"));
                QQuickItem *cover = UiApp::itemIn(t, QStringLiteral("songTileCover"));
                QCOMPARE(cover->property("albumId").toString(), albumId);
                QTRY_COMPARE(cover->property("artwork").value<QObject *>()->property("file").toString(),
                             ArtworkRepository::getAbsolutePath(albumId, ArtQuality::lq));
            }
        };
        // At least two rows' worth of the list lies outside the window.
        const qreal origin = view->property("originY").toReal();
        const qreal end = origin + view->property("contentHeight").toReal() - view->height();
        QVERIFY2(end - origin >= 128, qPrintable(QString::number(end - origin)));
        // No rows kept beyond the window, so that scrolling hands tiles over at once.
        view->setProperty("cacheBuffer", 0);
        QHash<QQuickItem *, int> indexOf;
        bool handedOver = false;
        for (qreal y : {origin, end, origin}) {
            view->setProperty("contentY", y);
            _ui->waitFrames(3);
            checkShown();
            for (QQuickItem *t : view->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (!t->objectName().startsWith(QLatin1String("songTile")) || !t->isVisible())
                    continue;
                const int index = t->property("index").toInt();
                handedOver = handedOver || indexOf.value(t, index) != index;
                indexOf.insert(t, index);
            }
        }
        QVERIFY(handedOver);

        // A reload of the page (after any change of the library) keeps the list where it stood: the
        // rows are updated in place, so the list never moves, not even for a moment.
        view->setProperty("contentY", end);
        _ui->waitFrames(3);
        auto *model = view->property("model").value<QAbstractItemModel *>();
        QVERIFY(model);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(view, SIGNAL(contentYChanged()));
        const int fetches =
            _server.requestCount(QStringLiteral("/api/users/user-tester/playlists/pl-all-formats"));
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        QTRY_COMPARE(_server.requestCount(QStringLiteral("/api/users/user-tester/playlists/pl-all-formats")),
                     fetches + 1);
        QTRY_VERIFY(list());
        _ui->waitFrames(3);
        QCOMPARE(view->property("contentY").toReal(), end);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        checkShown();
        _ui->view().resize(1120, 780);
    }

    // Ends the app while the server and the temporary folder still exist; both are members and go
    // later, with the test object.
    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestPlaylist)
#include "test_playlist.moc"
