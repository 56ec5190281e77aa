// Listening through a long queue with "Continue with the next song" on, as a careful user does it
// in the real window: the song's texts as the server sends them (long, right-to-left, like
// markup, an empty artist), the full player's controls by keyboard alone, and the "Up next" sheet
// over 200 entries with the current song far down.
#include "platform/audio/audio_test_support.h"
#include "support/ui_app.h"

#include "app/models/song_list_model.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/music/saved_queue.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/util/app_paths.h"

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>

using namespace orvelle;
using namespace std::chrono_literals;
using orvelle::test::UiApp;

namespace {

constexpr int queueLength = 200;
constexpr int startIndex = 150;

struct Texts {
    const char *name;
    QString title;
    QString artist;
};

// The songs from the current one on, each a kind of text a server may send.
QList<Texts> oddTexts() {
    return {
        {"long",
         QStringLiteral("A title of eighty characters that goes on and on past the edge of most windows"),
         QStringLiteral("An artist of eighty characters who goes on and on past the edge of most windows")},
        {"arabic", QStringLiteral("أغنية طويلة جداً عن البحر والليل والقمر الذي لا ينام أبداً"),
         QStringLiteral("فيروز")},
        {"hebrew", QStringLiteral("שיר ארוך מאוד על הים והלילה והירח שאינו ישן לעולם"),
         QStringLiteral("אריק איינשטיין")},
        {"markup", QStringLiteral("<b>x</b> &amp; <i>y</i>"), QStringLiteral("&lt;Artist&gt; <br/>")},
        {"no artist", QStringLiteral("Untitled tone"), QString()},
    };
}

QString accessibleName(QObject *object) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The item's box in the window.
QRectF sceneBox(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QSize scaled(QSize size) {
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? QSize(960, 540) : size;
}

} // namespace

class TestListeningScreens : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }
    [[nodiscard]] QQuickItem *sheet() const { return _ui->item(QStringLiteral("upNextSheet")); }

    void expand() {
        QObject *panel = _ui->object(QStringLiteral("musicPlayer"));
        if (panel->property("expanded").toBool())
            return;
        QQuickItem *card = _ui->item(QStringLiteral("playerCard"));
        card->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(panel->property("expanded").toBool());
        QTRY_VERIFY(_ui->item(QStringLiteral("upNextButton")));
        _ui->settle(_ui->item(QStringLiteral("upNextButton")));
    }

    void openUpNext() {
        QQuickItem *button = _ui->item(QStringLiteral("upNextButton"));
        button->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Space);
        QTRY_VERIFY(_ui->object(QStringLiteral("upNextSheet")));
        QTRY_VERIFY(_ui->object(QStringLiteral("upNextSheet"))->property("opened").toBool());
    }

    [[nodiscard]] QQuickItem *focusedRow() const {
        for (QQuickItem *item = _ui->view().activeFocusItem(); item; item = item->parentItem())
            if (item->objectName().startsWith(QStringLiteral("upNextRow")))
                return item;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        const QString tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 30);
        QVERIFY(!tone.isEmpty());
        _ui = UiApp::beforeQueueRestore(_dir.filePath(QStringLiteral("app")));

        // What an earlier run saved: 200 downloaded songs, the 151st current.
        SavedQueue saved;
        const QList<Texts> odd = oddTexts();
        QDir().mkpath(RemoteFile::getDownloadDirectory());
        for (int i = 0; i < queueLength; ++i) {
            Song song;
            song.id = QStringLiteral("s%1").arg(i);
            const int oddIndex = i - startIndex;
            song.title = oddIndex >= 0 && oddIndex < odd.size() ? odd[oddIndex].title
                                                                : QStringLiteral("Song %1").arg(i);
            song.artist =
                oddIndex >= 0 && oddIndex < odd.size() ? odd[oddIndex].artist : QStringLiteral("Artist");
            song.album = QStringLiteral("Album");
            song.albumId = QStringLiteral("album-l");
            song.songFiles = {RemoteFile{QStringLiteral("file-") + song.id, QStringLiteral("flac")}};
            QVERIFY(QFile::link(tone, song.songFiles[0].localPath()) ||
                    QFile::copy(tone, song.songFiles[0].localPath()));
            saved.songs.append(song);
            saved.listPositions.append(i);
        }
        saved.index = startIndex;
        saved.position = 0s;
        QVERIFY(SavedQueue::write(SavedQueue::path(), saved.encode()).isEmpty());

        QVERIFY(_ui->start(scaled(QSize(720, 560))));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
        QTRY_VERIFY(player().hasSong());
        QTRY_COMPARE(player().queueLength(), queueLength);
        QCOMPARE(player().queueIndex(), startIndex);
        QTRY_VERIFY(_ui->item(QStringLiteral("playerCard")));
    }

    void cleanupTestCase() { _ui.reset(); }

    // Each kind of text, at the smallest window and a desktop one (or a 1920 x 1080 screen at
    // scale 2, as ui_test_listening_screens_scale2 runs it): shown as sent, on one line, elided rather than
    // cut, inside its column and clear of the texts and controls beside it, in the full player and in the
    // mini player.
    void songTextsFitAndStayPlain_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        for (const Texts &texts : oddTexts())
            QTest::newRow(texts.name) << texts.title << texts.artist;
    }
    void songTextsFitAndStayPlain() {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        SongListModel *queue = player().queueModel();
        int index = -1;
        for (int row = 0; row < queue->rowCount({}) && index < 0; ++row)
            if (queue->data(queue->index(row, 0), Qt::DisplayRole).toString() == title)
                index = row;
        QVERIFY(index >= 0);
        player().requestPlayQueueIndex(index);
        QTRY_COMPARE(player().title(), title);
        const QList<QSize> sizes = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")
                                       ? QList<QSize>{QSize(960, 540)}
                                       : QList<QSize>{QSize(720, 560), QSize(1920, 1080)};
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        for (const QSize size : sizes) {
            _ui->view().resize(size);
            QTRY_COMPARE(_ui->view().size(), size);
            _ui->waitFrames(3);
            const QRectF window(QPointF(0, 0), QSizeF(size));
            const auto check = [&](const QString &titleName, const QString &artistName,
                                   const QString &beside) {
                QQuickItem *titleText = _ui->item(titleName);
                QQuickItem *artistText =
                    _ui->object(artistName) ? qobject_cast<QQuickItem *>(_ui->object(artistName)) : nullptr;
                QVERIFY(titleText && artistText);
                _ui->settle(titleText);
                QCOMPARE(titleText->property("text").toString(), title);
                QCOMPARE(titleText->property("textFormat").toInt(), int(Qt::PlainText));
                QCOMPARE(artistText->property("textFormat").toInt(), int(Qt::PlainText));
                QCOMPARE(accessibleName(titleText), title);
                for (QQuickItem *text : {titleText, artistText}) {
                    if (!text->isVisible())
                        continue;
                    QCOMPARE(text->property("lineCount").toInt(), 1);
                    QVERIFY(text->property("elide").toInt() != 0);
                    const QRectF box = sceneBox(text);
                    QVERIFY2(window.contains(box), qPrintable(text->objectName()));
                    // What is drawn stays inside the item: elided, not running past its edge.
                    QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 1,
                             qPrintable(text->objectName()));
                    QVERIFY2(!sceneBox(text).intersects(sceneBox(_ui->item(beside))), qPrintable(beside));
                }
                if (artistText->isVisible())
                    QVERIFY(sceneBox(titleText).bottom() <= sceneBox(artistText).top());
                // No artist reads as one not known, as with no song, not as an empty line.
                if (artist.isEmpty())
                    QCOMPARE(artistText->property("text").toString(), QStringLiteral("Unknown Artist"));
                else
                    QCOMPARE(artistText->property("text").toString(), artist);
            };
            expand();
            check(QStringLiteral("fullPlayerTitle"), QStringLiteral("fullPlayerArtist"),
                  QStringLiteral("seekBar"));
            if (QTest::currentTestFailed())
                return;
            _ui->screenshot(
                QStringLiteral("listening-full-%1-%2x%3.png").arg(tag).arg(size.width()).arg(size.height()));
            _ui->click(QStringLiteral("playerCloseButton"));
            QTRY_VERIFY(!_ui->object(QStringLiteral("musicPlayer"))->property("expanded").toBool());
            QTRY_VERIFY(_ui->item(QStringLiteral("miniPlayerTitle")));
            check(QStringLiteral("miniPlayerTitle"), QStringLiteral("miniPlayerArtist"),
                  QStringLiteral("playPauseButton"));
            if (QTest::currentTestFailed())
                return;
            _ui->screenshot(
                QStringLiteral("listening-mini-%1-%2x%3.png").arg(tag).arg(size.width()).arg(size.height()));
        }
        _ui->view().resize(scaled(QSize(720, 560)));
        QTRY_COMPARE(_ui->view().size(), scaled(QSize(720, 560)));
        player().requestPlayQueueIndex(startIndex);
        QTRY_COMPARE(player().queueIndex(), startIndex);
    }

    // The current song without an artist is described as playing, with nothing dangling after.
    void upNextDescribesASongWithoutArtist() {
        SongListModel *queue = player().queueModel();
        const int row = startIndex + 4;
        QCOMPARE(queue->data(queue->index(row, 0), Qt::DisplayRole).toString(), oddTexts()[4].title);
        player().requestPlayQueueIndex(row);
        QTRY_COMPARE(player().queueIndex(), row);
        expand();
        openUpNext();
        QQuickItem *current = focusedRow();
        QVERIFY(current);
        QCOMPARE(current->objectName(), QStringLiteral("upNextRow%1").arg(row));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(current);
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Now playing"));
        QAccessibleInterface *next =
            QAccessible::queryAccessibleInterface(_ui->item(QStringLiteral("upNextRow%1").arg(row + 1)));
        QCOMPARE(next->text(QAccessible::Description), QStringLiteral("Artist"));
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->object(QStringLiteral("upNextSheet")));
        player().requestPlayQueueIndex(startIndex);
        QTRY_COMPARE(player().queueIndex(), startIndex);
    }

    // Escape, the back control and a click outside close the sheet; the keyboard is back on the
    // button that opened it each time, not left to the window.
    void closingTheSheetReturnsTheFocus_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("back") << QStringLiteral("back");
        QTest::newRow("click outside") << QStringLiteral("outside");
    }
    void closingTheSheetReturnsTheFocus() {
        QFETCH(QString, how);
        expand();
        openUpNext();
        if (how == QLatin1String("escape")) {
            _ui->key(Qt::Key_Escape);
        } else if (how == QLatin1String("back")) {
            _ui->key(Qt::Key_Back);
        } else {
            QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, QPoint(_ui->view().width() / 2, 4));
        }
        QTRY_VERIFY(!_ui->object(QStringLiteral("upNextSheet")));
        QQuickItem *button = _ui->item(QStringLiteral("upNextButton"));
        QTRY_VERIFY(button->hasActiveFocus());
        QVERIFY(button->property("visualFocus").toBool());
        // Still in the full player: Space presses the button it returned to.
        QVERIFY(_ui->object(QStringLiteral("musicPlayer"))->property("expanded").toBool());
    }

    // Opened with the current song at entry 151 of 200: that row is in view and has the keyboard;
    // the arrows and the page keys move down the list and back, never above the current song.
    void upNextOpensAtTheCurrentSong() {
        expand();
        openUpNext();
        QQuickItem *list = _ui->item(QStringLiteral("upNextList"));
        QVERIFY(list);
        QQuickItem *row = focusedRow();
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("upNextRow%1").arg(startIndex));
        QVERIFY(sceneBox(list).contains(sceneBox(row)));
        // Rows are made for what is in view, not for the 150 entries before the current song.
        auto *content = list->property("contentItem").value<QQuickItem *>();
        int made = 0;
        for (const QQuickItem *child : content->childItems())
            made += child->objectName().startsWith(QStringLiteral("upNextRow")) ? 1 : 0;
        QVERIFY2(made < 30, qPrintable(QString::number(made)));
        for (int i = 0; i < 20; ++i)
            _ui->key(Qt::Key_Down);
        row = focusedRow();
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("upNextRow%1").arg(startIndex + 20));
        QTRY_VERIFY(sceneBox(list).contains(sceneBox(row)));
        for (int i = 0; i < 30; ++i)
            _ui->key(Qt::Key_Up);
        row = focusedRow();
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("upNextRow%1").arg(startIndex));
        QTRY_VERIFY(sceneBox(list).contains(sceneBox(row)));
        // A page down lands on a row further on, still in view; Home goes back to the current song.
        _ui->key(Qt::Key_PageDown);
        row = focusedRow();
        QVERIFY(row);
        QVERIFY(row->property("index").toInt() > startIndex + 1);
        QTRY_VERIFY(sceneBox(list).contains(sceneBox(row)));
        _ui->key(Qt::Key_End);
        QCOMPARE(focusedRow()->objectName(), QStringLiteral("upNextRow%1").arg(player().queueLength() - 1));
        QTRY_VERIFY(sceneBox(list).contains(sceneBox(focusedRow())));
        _ui->key(Qt::Key_Home);
        QCOMPARE(focusedRow()->objectName(), QStringLiteral("upNextRow%1").arg(startIndex));
        QTRY_VERIFY(sceneBox(list).contains(sceneBox(focusedRow())));
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->object(QStringLiteral("upNextSheet")));
    }

    // Delete takes a row out and the keyboard goes to the row that took its place, or to the one
    // above when it was the last; it never falls back to the window.
    void removingARowKeepsTheFocusInTheList() {
        expand();
        openUpNext();
        _ui->key(Qt::Key_Down);
        QQuickItem *row = focusedRow();
        QVERIFY(row);
        QCOMPARE(row->objectName(), QStringLiteral("upNextRow%1").arg(startIndex + 1));
        const QString following = player()
                                      .queueModel()
                                      ->data(player().queueModel()->index(startIndex + 2, 0), Qt::DisplayRole)
                                      .toString();
        _ui->key(Qt::Key_Delete);
        QTRY_COMPARE(player().queueLength(), queueLength - 1);
        QTRY_VERIFY(focusedRow());
        row = focusedRow();
        QCOMPARE(row->objectName(), QStringLiteral("upNextRow%1").arg(startIndex + 1));
        QCOMPARE(row->property("title").toString(), following);
        QVERIFY(row->property("visualFocus").toBool());

        // The last entry, by End: the one above it has the keyboard after.
        _ui->key(Qt::Key_End);
        QTRY_COMPARE(focusedRow()->objectName(), QStringLiteral("upNextRow%1").arg(queueLength - 2));
        _ui->key(Qt::Key_Delete);
        QTRY_COMPARE(player().queueLength(), queueLength - 2);
        QTRY_VERIFY(focusedRow());
        QCOMPARE(focusedRow()->objectName(), QStringLiteral("upNextRow%1").arg(queueLength - 3));
        QCOMPARE(player().queueIndex(), startIndex);
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->object(QStringLiteral("upNextSheet")));
    }

    // From play/pause, Tab walks the row and the volume in the order they are seen, each with its
    // ring shown and named; Enter and Space press the buttons, the arrows move the volume.
    void transportByKeyboardAlone() {
        expand();
        QQuickItem *playPause = _ui->item(QStringLiteral("fullPlayPauseButton"));
        playPause->forceActiveFocus(Qt::TabFocusReason);
        const QStringList order{QStringLiteral("fullPlayPauseButton"), QStringLiteral("nextButton"),
                                QStringLiteral("repeatButton"), QStringLiteral("muteButton"),
                                QStringLiteral("volumeSlider")};
        for (const QString &name : order) {
            QQuickItem *focused = _ui->view().activeFocusItem();
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), name);
            QQuickItem *ring = UiApp::itemIn(focused, QStringLiteral("focusRing"));
            QVERIFY2(ring && ring->isVisible(), qPrintable(name));
            QVERIFY2(!accessibleName(focused).isEmpty(), qPrintable(name));
            _ui->key(Qt::Key_Tab);
        }
        for (int i = 0; i < 2; ++i)
            _ui->key(Qt::Key_Backtab);
        QCOMPARE(_ui->view().activeFocusItem()->objectName(), QStringLiteral("muteButton"));

        // Enter and Space on play/pause play and pause, and leave the full player open.
        playPause->forceActiveFocus(Qt::TabFocusReason);
        const bool playing = player().isPlaying();
        _ui->key(Qt::Key_Return);
        QTRY_COMPARE(player().isPlaying(), !playing);
        QVERIFY(_ui->object(QStringLiteral("musicPlayer"))->property("expanded").toBool());
        QVERIFY(playPause->hasActiveFocus());
        _ui->key(Qt::Key_Space);
        QTRY_COMPARE(player().isPlaying(), playing);

        // Repeat, pressed by Enter, is read as its mode and checked while on.
        QQuickItem *repeat = _ui->item(QStringLiteral("repeatButton"));
        repeat->forceActiveFocus(Qt::TabFocusReason);
        const QList<std::pair<QString, bool>> modes{{QStringLiteral("Repeat all"), true},
                                                    {QStringLiteral("Repeat one"), true},
                                                    {QStringLiteral("Repeat off"), false}};
        QCOMPARE(accessibleName(repeat), QStringLiteral("Repeat off"));
        for (const auto &[name, checked] : modes) {
            _ui->key(Qt::Key_Return);
            QTRY_COMPARE(accessibleName(repeat), name);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(repeat);
            QCOMPARE(iface->state().checked, checked);
            QVERIFY(iface->state().checkable);
        }

        // The arrows step the volume by a twentieth.
        QQuickItem *slider = _ui->item(QStringLiteral("volumeSlider"));
        slider->forceActiveFocus(Qt::TabFocusReason);
        const double volume = player().volume();
        _ui->key(Qt::Key_Left);
        QTRY_COMPARE(qRound(player().volume() * 100), qRound(volume * 100) - 5);
        _ui->key(Qt::Key_Right);
        QTRY_COMPARE(qRound(player().volume() * 100), qRound(volume * 100));
    }
};

QTEST_MAIN(TestListeningScreens)
#include "test_listening_screens.moc"
