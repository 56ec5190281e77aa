// With "Continue with the next song" on: the queue of an earlier run comes back paused at its song
// and position, and the full player's "Up next" sheet lists it from the current song, plays an
// entry on a tap and takes one out on a long press.
#include "platform/audio/audio_test_support.h"
#include "support/mpris_client.h"
#include "support/ui_app.h"

#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/music/saved_queue.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/util/app_paths.h"
#include "reference_server_process.h"

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>

using namespace orvelle;
using namespace std::chrono_literals;
using orvelle::test::UiApp;

class TestUpNext : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<UiApp> _ui;
    QList<Song> _songs;
    QUrl _cover;

    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        const QString tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 60);
        QVERIFY(!tone.isEmpty());
        _ui = UiApp::beforeQueueRestore(_dir.filePath(QStringLiteral("app")));

        // What an earlier run saved: four songs, the third current at 7 s, repeat-all; the first
        // one's file has gone since.
        SavedQueue saved;
        for (const char *id : {"q0", "q1", "q2", "q3"}) {
            Song song;
            song.id = QString::fromLatin1(id);
            song.title = QStringLiteral("Song ") + song.id;
            song.artist = QStringLiteral("Artist");
            song.album = QStringLiteral("Album");
            song.albumId = QStringLiteral("album-q");
            song.songFiles = {RemoteFile{QStringLiteral("file-") + song.id, QStringLiteral("flac")}};
            QDir().mkpath(RemoteFile::getDownloadDirectory());
            if (song.id != QLatin1String("q0"))
                QVERIFY(QFile::copy(tone, song.songFiles[0].localPath()));
            saved.songs.append(song);
            saved.listPositions.append(int(saved.listPositions.size()));
            _songs.append(song);
        }
        saved.index = 2;
        saved.repeatMode = platform::RepeatMode::all;
        saved.position = 7s;
        QVERIFY(SavedQueue::write(SavedQueue::path(), saved.encode()).isEmpty());
        // The album's cover is in the cache from the earlier run; there is no server to ask.
        const QString cover = ArtworkRepository::getAbsolutePath(QStringLiteral("album-q"), ArtQuality::hq);
        QDir().mkpath(QFileInfo(cover).absolutePath());
        QVERIFY(QFile::copy(
            orvelle::test::ReferenceServer::fixturesDir() + QStringLiteral("/covers/blue_hq.jpg"), cover));
        _cover = QUrl::fromLocalFile(cover);

        QVERIFY(_ui->start(QSize(720, 560)));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
    }

    void cleanupTestCase() { _ui.reset(); }

    void restoredPausedAtItsSongAndPosition() {
        QTRY_VERIFY(player().hasSong());
        QCOMPARE(player().title(), QStringLiteral("Song q2"));
        QVERIFY(!player().isPlaying());
        QCOMPARE(player().queueLength(), 3);
        QCOMPARE(player().queueIndex(), 1);
        QCOMPARE(player().repeatMode(), QStringLiteral("all"));
        QCOMPARE(player().positionMs(), 7000);
        QTRY_COMPARE(player().livePositionSeconds(), 7);
        QTRY_VERIFY(_ui->item(QStringLiteral("playerCard")));
        QTRY_COMPARE(player().artUri(), _cover);
        // The desktop's media controls show the song with its cover before it plays.
        const auto metadata = [] {
            return orvelle::test::playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                                             QStringLiteral("{{title}}|{{mpris:artUrl}}")})
                .out;
        };
        QTRY_COMPARE(metadata(), QStringLiteral("Song q2|") + _cover.toString());
        QCOMPARE(orvelle::test::playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
        _ui->screenshot(QStringLiteral("up-next-restored.png"));

        player().requestTogglePlayPause();
        QTRY_VERIFY(player().isPlaying());
        QTRY_VERIFY(player().livePositionSeconds() >= 7);
        QCOMPARE(player().title(), QStringLiteral("Song q2"));
    }

    void upNextSheet() {
        QQuickItem *card = _ui->item(QStringLiteral("playerCard"));
        card->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(_ui->item(QStringLiteral("upNextButton")));
        _ui->click(QStringLiteral("upNextButton"));
        QTRY_VERIFY(_ui->item(QStringLiteral("upNextRow2")));
        QTRY_VERIFY(_ui->object(QStringLiteral("upNextSheet"))->property("opened").toBool());
        // From the current song on: the entry before it is not listed.
        QVERIFY(!_ui->item(QStringLiteral("upNextRow0")));
        QQuickItem *current = _ui->item(QStringLiteral("upNextRow1"));
        QVERIFY(current);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(current);
        QVERIFY(iface && iface->text(QAccessible::Description).startsWith(QStringLiteral("Now playing")));
        _ui->screenshot(QStringLiteral("up-next-sheet.png"));

        // A right click (as a long press) takes the last entry out.
        QQuickItem *last = _ui->item(QStringLiteral("upNextRow2"));
        const QPointF centre = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
        QTest::mouseClick(&_ui->view(), Qt::RightButton, {}, centre.toPoint());
        QTRY_COMPARE(player().queueLength(), 2);
        QCOMPARE(player().title(), QStringLiteral("Song q2"));

        // Enter (as a tap) plays an entry and closes the sheet; repeat-all makes the first one next.
        player().requestAddToQueue(_songs[3]);
        QTRY_COMPARE(player().queueLength(), 3);
        QTRY_VERIFY(_ui->item(QStringLiteral("upNextRow2")));
        // The sheet grows with its list before the row can be clicked.
        QQuickItem *list = _ui->item(QStringLiteral("upNextList"));
        QTRY_COMPARE(list->height(), list->property("contentHeight").toReal());
        QQuickItem *added = _ui->item(QStringLiteral("upNextRow2"));
        QVERIFY(added);
        added->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        QTRY_COMPARE(player().queueIndex(), 2);
        QTRY_COMPARE(player().title(), QStringLiteral("Song q3"));
        QTRY_VERIFY(!_ui->object(QStringLiteral("upNextSheet")));
        QVERIFY(player().hasNext());

        // The context-menu key (as a long press) on the current song takes it out: the one after
        // it, by repeat-all the first, plays in its place.
        _ui->click(QStringLiteral("upNextButton"));
        QTRY_VERIFY(_ui->object(QStringLiteral("upNextSheet"))->property("opened").toBool());
        QTRY_VERIFY(_ui->item(QStringLiteral("upNextRow2")));
        QTRY_VERIFY(_ui->item(QStringLiteral("upNextRow2"))->hasActiveFocus());
        _ui->key(Qt::Key_Menu);
        QTRY_COMPARE(player().queueLength(), 2);
        QTRY_COMPARE(player().title(), QStringLiteral("Song q1"));
        QCOMPARE(player().queueIndex(), 0);
        QTRY_VERIFY(player().isPlaying());
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->object(QStringLiteral("upNextSheet")));

        // The switch turned off leaves the one-song queue at once: no next, no "Up next".
        QQuickItem *next = _ui->item(QStringLiteral("nextButton"));
        QVERIFY(next && next->isEnabled());
        _ui->app().settingsCubit().requestContinuousPlayEnabled(false);
        QTRY_VERIFY(!next->isEnabled());
        QCOMPARE(player().queueLength(), 1);
        QCOMPARE(player().title(), QStringLiteral("Song q1"));
        QVERIFY(player().isPlaying());
        QVERIFY(!_ui->item(QStringLiteral("previousButton"))->isEnabled());
        QTRY_VERIFY(!_ui->item(QStringLiteral("upNextButton")));
    }
};

QTEST_MAIN(TestUpNext)
#include "test_up_next.moc"
