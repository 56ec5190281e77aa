// The downloaded songs against the reference server: a finished download leaves a record of its
// song and playlist in the index, the library's root heads with a row that opens every song on
// disk, files from before the records are listed by their tags or names, and the page plays and
// removes songs with the server stopped.
#include "support/library_pages.h"
#include "support/ui_app.h"

#include "app/model/song.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/offline/downloaded_songs.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/theme.h"
#include "reference_server_process.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

namespace {

// The ids under which the reference server holds the test user and the playlist; both go into the
// request that fetches the served copy of a song.
const QString userId = QStringLiteral("user-tester");
const QString playlistId = QStringLiteral("pl-all-formats");

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one application, server
// and folder, so each builds on what the last left: two files at first, three after the download,
// none at the end. Moving or skipping a slot changes the lists the later ones expect.
class TestDownloadedSongs : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Members are destroyed in reverse order, so the application goes before the server and the
    // server before the temporary folder.
    ReferenceServer _server;
    QString _token;
    // Set by initTestCase and emptied by cleanupTestCase; the helpers below dereference it without
    // a check, so they work only between the two.
    std::unique_ptr<UiApp> _ui;
    QString _downloads;

    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }
    [[nodiscard]] DownloadedSongs &downloaded() const { return _ui->app().downloadedSongs(); }

    [[nodiscard]] bool idle() const { return _ui->pageStackIdle(); }
    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }

    // The rows of the downloaded songs page: title, then the details line.
    [[nodiscard]] QList<QStringList> rows() const {
        QList<QStringList> out;
        // The rows are looked up by number and the first number without a visible row ends the
        // list, so the numbering must have no gaps.
        for (int i = 0;; ++i) {
            QQuickItem *row = _ui->item(QStringLiteral("downloadedSong%1").arg(i));
            if (!row)
                return out;
            // A song without artist or album may have no visible details line. That yields an
            // empty string, while a missing title or size shows as "<missing>" and fails the
            // comparison.
            const QQuickItem *details = UiApp::itemIn(row, QStringLiteral("downloadedSongDetails"));
            out.append({text(UiApp::itemIn(row, QStringLiteral("downloadedSongTitle"))),
                        details ? text(details) : QString(),
                        text(UiApp::itemIn(row, QStringLiteral("downloadedSongSize")))});
        }
    }
    [[nodiscard]] QQuickItem *row(const QString &title) const {
        return orvelle::test::downloadedSongRow(*_ui, title);
    }
    // Reads the page afresh on each call, so QTRY_COMPARE can poll it while the list changes.
    [[nodiscard]] QStringList titles() const {
        QStringList out;
        for (const QStringList &r : rows())
            out.append(r.first());
        return out;
    }

    // The records of the index file, as written.
    [[nodiscard]] QJsonArray records() const {
        // Reads the file from disk each time, so the tests see what was really written and not
        // what the program holds in memory.
        QFile file(downloaded().indexPath());
        // A missing index counts as one without records, as does one that does not parse: every
        // step of the chain below then gives an empty value.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("songs")).toArray();
    }
    [[nodiscard]] QJsonObject record(const QString &songId) const {
        for (const QJsonValue &v : records()) {
            if (v[QStringLiteral("song")][QStringLiteral("ID")].toString() == songId)
                return v.toObject();
        }
        // An empty object stands for "no record"; callers test it with isEmpty().
        return {};
    }

    // Must format as the page does, since the results are compared as text: one decimal and steps
    // of 1000, so 1500 bytes give 1.5 kB, with the decimal sign of the default locale.
    [[nodiscard]] static QString sizeText(qint64 bytes) {
        return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    }
    // Counts every plain file, the unfinished .part file too, which is why callers take 4 bytes
    // off before comparing with the page's total.
    [[nodiscard]] qint64 folderBytes() const {
        qint64 total = 0;
        for (const QFileInfo &info : QDir(_downloads).entryInfoList(QDir::Files))
            total += info.size();
        return total;
    }

    // Goes by way of the library's row, so at least one song must be on disk. It has to return
    // void, because a failing QTRY check leaves with a plain return.
    void openDownloadedSongs() {
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(_ui->item(QStringLiteral("downloadedSongsRow")));
        tap(_ui->item(QStringLiteral("downloadedSongsRow")));
        QTRY_VERIFY(_ui->item(QStringLiteral("downloadedSongsScreen")));
        QTRY_VERIFY(idle());
    }

private Q_SLOTS:
    void initTestCase() {
        // Names and descriptions are exposed only while accessibility is on.
        QAccessible::setActive(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());

        const QString folder = _dir.filePath(QStringLiteral("downloaded"));
        // Two files from before the records were kept: one with tags, one without.
        _downloads = folder + QStringLiteral("/support/downloaded");
        // The files are laid down before the application starts, so no download of its own can
        // have recorded them.
        QVERIFY(QDir().mkpath(_downloads));
        const QString audio = ReferenceServer::fixturesDir() + QStringLiteral("/audio/");
        QVERIFY(QFile::copy(audio + QStringLiteral("melody_cbr.mp3"),
                            _downloads + QStringLiteral("/old-tagged.mp3")));
        QVERIFY(
            QFile::copy(audio + QStringLiteral("melody.wav"), _downloads + QStringLiteral("/old-plain.wav")));
        // A transfer that never ended is no song.
        QFile part(_downloads + QStringLiteral("/file-wav.wav.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("half");
        // Closing writes the buffered text out, so the file has its 4 bytes on disk when sizes are
        // added up.
        part.close();

        _ui = UiApp::startLoggedIn(folder, _server.baseUrl(), _token);
        QVERIFY(_ui);
    }

    void init() {
        // Errors in QML scripts are only logged as warnings and would not fail a test by
        // themselves. The pattern lasts for one test function, so it is set again before each.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
    }

    // Before any download of this program: the files are listed by tags, else by file name.
    void filesWithoutRecordsAreListed() {
        openDownloadedSongs();
        QTRY_COMPARE(titles(), (QStringList{"Melody mp3_cbr", "old-plain.wav"}));
        const QList<QStringList> shown = rows();
        QCOMPARE(shown[0][1], QStringLiteral("The Testers · Fixtures"));
        QCOMPARE(shown[1][1], QString());
        QCOMPARE(shown[1][2], sizeText(QFileInfo(_downloads + QStringLiteral("/old-plain.wav")).size()));
        // The folder holds both songs and the 4-byte .part file; the page must leave the latter
        // out of its count and its size.
        QTRY_COMPARE(text(_ui->item(QStringLiteral("downloadedSongsTotal"))),
                     QStringLiteral("2 songs, %1").arg(sizeText(folderBytes() - 4)));
        // Listing the old files must not create records for them.
        QVERIFY(records().isEmpty());
        QVERIFY(UiApp::truncatedTexts(_ui->item(QStringLiteral("downloadedSongsScreen"))).isEmpty());
    }

    // A download from a playlist records the song as the server gave it, with the playlist.
    void downloadLeavesARecord() {
        _ui->router().go(QStringLiteral("/library/playlist/") + playlistId);
        QQuickItem *tile = nullptr;
        // The assignment sits inside the macro so that each poll looks again; once it passes, tile
        // holds the item found.
        QTRY_VERIFY((tile = orvelle::test::songTileAt(*_ui, 1)) != nullptr);
        QTRY_COMPARE(text(UiApp::itemIn(tile, QStringLiteral("songTileTitle"))),
                     QStringLiteral("Evening Flight"));
        tap(tile);
        QTRY_VERIFY(QFile::exists(_downloads + QStringLiteral("/file-flac.flac")));
        // The file and its record are waited for separately, as the one being there does not mean
        // the other has been written.
        QTRY_VERIFY(!record(QStringLiteral("song-flac")).isEmpty());
        const QJsonObject kept = record(QStringLiteral("song-flac"));
        QCOMPARE(kept[QStringLiteral("playlistId")].toString(), playlistId);

        const auto reply = _server.request(
            "GET", QStringLiteral("/api/users/%1/playlists/%2").arg(userId, playlistId), {}, _token);
        QJsonObject served;
        for (const QJsonValue &v : reply.json().object()[QStringLiteral("Songs")].toArray()) {
            if (v[QStringLiteral("ID")].toString() == QLatin1String("song-flac"))
                served = v.toObject();
        }
        // Without this, a song missing from the reply would be compared as an empty Song and the
        // failure would mislead.
        QVERIFY(!served.isEmpty());
        // Both sides go through Song::fromJson, so key order and fields the model does not read
        // make no difference.
        QCOMPARE(Song::fromJson(kept[QStringLiteral("song")].toObject()), Song::fromJson(served));

        openDownloadedSongs();
        QTRY_COMPARE(titles(), (QStringList{"Evening Flight", "Melody mp3_cbr", "old-plain.wav"}));
        QCOMPARE(rows()[0][1], QStringLiteral("The Testers · Blue Hour"));
        QTRY_COMPARE(text(_ui->item(QStringLiteral("downloadedSongsTotal"))),
                     QStringLiteral("3 songs, %1").arg(sizeText(folderBytes() - 4)));
        _ui->screenshot(QStringLiteral("downloaded-songs.png"));
    }

    // A file removed behind the program's back takes its record with it.
    void fileGoneTakesItsRecord() {
        QVERIFY(QFile::copy(ReferenceServer::fixturesDir() + QStringLiteral("/audio/melody.wav"),
                            _downloads + QStringLiteral("/file-wav.wav")));
        // The file's id and format together must give the name of the copy above, file-wav.wav,
        // for the record to belong to it.
        Song song;
        song.id = QStringLiteral("song-wav");
        song.title = QStringLiteral("Morning Wave");
        RemoteFile file;
        file.id = QStringLiteral("file-wav");
        file.format = QStringLiteral("wav");
        song.songFiles = {file};
        downloaded().record(song, playlistId);
        // The record has to be in the index before the file is removed; otherwise its absence
        // later would prove nothing.
        QTRY_VERIFY(!record(QStringLiteral("song-wav")).isEmpty());
        QVERIFY(QFile::remove(_downloads + QStringLiteral("/file-wav.wav")));
        openDownloadedSongs();
        QTRY_VERIFY(record(QStringLiteral("song-wav")).isEmpty());
        QVERIFY(!titles().contains(QStringLiteral("Morning Wave")));
        // Only the record whose file is gone may be dropped; the downloaded song keeps its own.
        QVERIFY(!record(QStringLiteral("song-flac")).isEmpty());
    }

    // With "Continue with the next song" on, a tap makes the page's list the queue in its order,
    // the tapped song current and the ones before it kept; the row playing is marked.
    void aTapMakesThePageTheQueue() {
        QCoro::waitFor(_ui->app().settingsCubit().setContinuousPlayEnabled(true));
        openDownloadedSongs();
        QTRY_COMPARE(titles(), (QStringList{"Evening Flight", "Melody mp3_cbr", "old-plain.wav"}));
        tap(row(QStringLiteral("Melody mp3_cbr")));
        QTRY_VERIFY(player().isPlaying());
        QCOMPARE(player().title(), QStringLiteral("Melody mp3_cbr"));
        QCOMPARE(player().queueLength(), 3);
        // The tapped song is second of three, so the index is 1, with song 0 before it and song 2
        // after.
        QCOMPARE(player().queueIndex(), 1);
        QVERIFY(player().hasPrevious());
        QVERIFY(player().hasNext());
        QStringList queued;
        for (const Song &song : player().queueModel()->songs())
            queued.append(song.title);
        QCOMPARE(queued, titles());

        // The expected colours come from the light theme, so the application must be running in it
        // here.
        const ThemeData theme = createLightTheme();
        for (const QString &title : titles()) {
            const bool marked = title == QLatin1String("Melody mp3_cbr");
            QQuickItem *shown = UiApp::itemIn(row(title), QStringLiteral("downloadedSongTitle"));
            QTRY_COMPARE(shown->property("color").value<QColor>(),
                         marked ? theme.colors.primary : theme.colors.onSurface);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row(title));
            QVERIFY(iface);
            // Compares both ways: the playing row must start with these words and the other rows
            // must not.
            QCOMPARE(iface->text(QAccessible::Description).startsWith(QStringLiteral("Now playing")), marked);
        }
        _ui->screenshot(QStringLiteral("downloaded-songs-now-playing.png"));

        // Moves from index 1 to 2, the last song in the list.
        player().requestNext();
        QTRY_COMPARE(player().title(), QStringLiteral("old-plain.wav"));
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());
        // Playback is paused and the setting put back, so the next test's wait for isPlaying() can
        // only be met by its own tap.
        QCoro::waitFor(_ui->app().settingsCubit().setContinuousPlayEnabled(false));
    }

    // With the server stopped the page still opens from the library, plays, and removes.
    void playAndRemoveWithTheServerDown() {
        // The server is not started again, so a test that needs it must come before this one.
        _server.stop();
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(_ui->item(QStringLiteral("downloadedSongsRow")));
        _ui->screenshot(QStringLiteral("library-downloaded-row-offline.png"));
        openDownloadedSongs();
        QTRY_VERIFY(row(QStringLiteral("Evening Flight")));
        tap(row(QStringLiteral("Evening Flight")));
        QTRY_VERIFY(player().isPlaying());
        QCOMPARE(player().currentSongOrEmpty().id, QStringLiteral("song-flac"));
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());

        tap(UiApp::itemIn(row(QStringLiteral("old-plain.wav")), QStringLiteral("downloadedSongRemove")));
        QTRY_VERIFY(!row(QStringLiteral("old-plain.wav")));
        // Checked once, without waiting: the file must already be deleted by the time its row
        // disappears.
        QVERIFY(!QFile::exists(_downloads + QStringLiteral("/old-plain.wav")));
        tap(UiApp::itemIn(row(QStringLiteral("Evening Flight")), QStringLiteral("downloadedSongRemove")));
        QTRY_VERIFY(!row(QStringLiteral("Evening Flight")));
        QVERIFY(!QFile::exists(_downloads + QStringLiteral("/file-flac.flac")));
        // The index is polled, since it may be written after the row and the file are gone.
        QTRY_VERIFY(record(QStringLiteral("song-flac")).isEmpty());
        QTRY_COMPARE(titles(), QStringList{"Melody mp3_cbr"});

        // The last one gone: the page says so and the library's row goes.
        tap(UiApp::itemIn(row(QStringLiteral("Melody mp3_cbr")), QStringLiteral("downloadedSongRemove")));
        QTRY_VERIFY(_ui->item(QStringLiteral("downloadedSongsEmpty")));
        _ui->router().go(QStringLiteral("/library"));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
        // A row that has not been built yet also looks absent, so the page gets a few frames to
        // show it before the single check.
        _ui->waitFrames(3);
        QVERIFY(!_ui->item(QStringLiteral("downloadedSongsRow")));
    }

    // Ends the application while the event loop's application object, the server and the folder
    // still exist; also harmless if start-up failed and the pointer is null.
    void cleanupTestCase() { _ui.reset(); }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestDownloadedSongs)
#include "test_downloaded_songs.moc"
