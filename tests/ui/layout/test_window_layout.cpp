// Where things sit in the window with a song loaded: snack bars above the mini player, every page,
// dialog and sheet scrolled to its end with its last control in view, the request categories that
// keep their width, the search field's clear button. Each screen is saved as a screenshot at every
// size it is checked at.
#include "platform/audio/audio_test_support.h"
#include "support/ui_app.h"

#include "app/messages/messenger.h"
#include "app/model/song.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "reference_server_process.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

namespace {

// open() joins this id to the /library/playlist/ path. The server has to hold a playlist under it
// with enough songs to run below the mini player, since the keyboard walk checks that the list
// starts out too long for its room.
const QString playlistId = QStringLiteral("pl-all-formats");

// The sizes of this run: the smallest window and a desktop one, or, with the pixels doubled, a
// 1920 x 1080 screen's whole area.
QList<QSize> sizes() {
    // Only the exact text "2" picks the doubled run. The size is in logical pixels, so 960 x 540
    // at a factor of 2 covers 1920 x 1080 real ones.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        return {QSize(960, 540)};
    // The smallest size has to stay first: initTestCase() starts the window at it, and the tests
    // that run at one size take sizes().first() for the tightest layout.
    return {QSize(720, 560), QSize(1920, 1080)};
}

// Keeps the screenshots of differently scaled runs apart: 720 x 560 gives "720x560" with no scale
// set, and 960 x 540 gives "960x540@2" in the doubled run.
QString sizeName(QSize size) {
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return QStringLiteral("%1x%2%3")
        .arg(size.width())
        .arg(size.height())
        .arg(scale.isEmpty() ? QString() : QStringLiteral("@") + scale);
}

// The item's own rectangle in scene coordinates, the units windowSize() uses too, so boxes from
// different parents can be compared directly. Children that reach outside the item are not
// counted.
QRectF sceneBox(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Opacity is not passed down in the value an item reports, so the parents are walked to find one
// that is fully transparent. Clipping and scroll position are not looked at: a row scrolled out of
// view still counts as shown, which lowestControl() relies on to find controls below the visible
// part of a list.
bool shownOnScreen(const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (!p->isVisible() || p->opacity() == 0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

// The control the keyboard reaches last going down the screen: of every control under `scope`
// that Tab stops at, the one whose bottom edge lies lowest.
QQuickItem *lowestControl(QQuickItem *scope) {
    // The result is null when nothing under the scope takes Tab. The starting edge of -1e9 lies
    // above any real one, so the first control found is taken even if it is scrolled off the top.
    QQuickItem *lowest = nullptr;
    qreal bottom = -1e9;
    // The lambda calls itself, so it needs a std::function with a name, captured by reference.
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->activeFocusOnTab() && shownOnScreen(item)) {
            const qreal b = sceneBox(item).bottom();
            // The strict comparison lets the first one met win a tie. Parents are visited before
            // their children, so a row is chosen over a button inside it that ends on the same
            // edge.
            if (b > bottom) {
                bottom = b;
                lowest = item;
            }
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(scope);
    return lowest;
}

// Whether an item other than `besides` shows `text`, anywhere under `from` (a tooltip).
bool shownText(QQuickItem *from, const QString &text, const QQuickItem *besides) {
    // A hidden item ends the search of its whole branch, as its children cannot be visible either.
    if (!from || !from->isVisible())
        return false;
    // The text has to match in full. Only the item `besides` itself is passed over; its children
    // are still searched. The class is asked for by name because QQuickText is not part of Qt's
    // public headers.
    if (from != besides && from->inherits("QQuickText") && from->property("text").toString() == text &&
        shownOnScreen(from))
        return true;
    const QList<QQuickItem *> children = from->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem *child) { return shownText(child, text, besides); });
}

// The texts and the controls Tab stops at under `scope` that are drawn.
QList<QQuickItem *> shownTextsAndControls(QQuickItem *scope) {
    QList<QQuickItem *> out;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        // An empty text can still have a box with a height, but there is nothing in it to cover,
        // so it is left out unless Tab stops at it.
        const bool text = item->inherits("QQuickText") && !item->property("text").toString().isEmpty();
        if ((text || item->activeFocusOnTab()) && shownOnScreen(item))
            out.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(scope);
    return out;
}

// The largest vertically scrolling area under `scope`: the page's own.
QQuickItem *mainScroller(QQuickItem *scope) {
    // The choice goes by area alone, width times height, and lists count because they inherit
    // QQuickFlickable. Without a scrolling area the result is null, which scrollToEnd() accepts.
    QQuickItem *best = nullptr;
    qreal area = 0;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickFlickable") && item->width() * item->height() > area) {
            best = item;
            area = item->width() * item->height();
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(scope);
    return best;
}

} // namespace

// One server and one running app serve all the tests, and Qt Test runs the slots in the order they
// are declared. snackBarStaysAboveTheMiniPlayer() has to come first: it needs a player without a
// song, then loads the songs and brings up the mini player that later tests require through
// hasSong(). open() and close() work as a pair, so that a test hands the next one a plain page
// with the full player collapsed.
class TestWindowLayout : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Declared before _ui, so it is destroyed after it and the app does not outlive the server it
    // talks to.
    ReferenceServer _server;
    // Null until initTestCase() has made it. The helpers below use it without a check.
    std::unique_ptr<UiApp> _ui;
    // Path of the one generated sound file. makeSong() copies it to the place where each song's
    // own file belongs.
    QString _tone;
    QList<Song> _songs;

    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }
    // Looked up by name on every call, so no pointer to an old card is kept. It can be null before
    // a song is loaded, which revealAboveMiniPlayer() allows for.
    [[nodiscard]] QQuickItem *card() const { return _ui->item(QStringLiteral("playerCard")); }
    [[nodiscard]] QSize windowSize() const { return _ui->view().size(); }

    // Builds a song whose file is already on disk: id "size0" gets the remote file "file-size0",
    // and the tone is copied to that file's local path. The directory is made first because
    // QFile::copy() does not create missing ones.
    Song makeSong(const QString &id, const QString &title) const {
        Song song;
        song.id = id;
        song.title = title;
        song.artist = QStringLiteral("Layout Tester");
        song.album = QStringLiteral("Sizes");
        song.albumId = QStringLiteral("album-sizes");
        const RemoteFile file{QStringLiteral("file-") + id, QStringLiteral("flac")};
        song.songFiles = {file};
        QDir().mkpath(RemoteFile::getDownloadDirectory());
        QFile::copy(_tone, file.localPath());
        return song;
    }

    void resizeTo(QSize size) {
        // Nothing would change at the same size, so the wait is skipped. After a real resize the
        // window's size is right before its contents are, hence the extra frames for the layout to
        // follow.
        if (windowSize() == size)
            return;
        _ui->view().resize(size);
        QTRY_COMPARE(windowSize(), size);
        _ui->waitFrames(3);
    }

    // The mini player at rest at the window's bottom.
    void waitMiniPlayer() {
        // The card has to exist before the panel's state is worth reading. Tests compare boxes
        // with the card's top edge, so this also waits until it has come in fully, is collapsed
        // and has stopped moving; a box read midway would give a wrong limit.
        QTRY_VERIFY(card());
        QObject *panel = _ui->object(QStringLiteral("musicPlayer"));
        QTRY_COMPARE(panel->property("enterValue").toReal(), 1.0);
        QTRY_VERIFY(panel->property("collapsed").toBool());
        _ui->settle(card());
    }

    [[nodiscard]] bool stackIdle() const { return _ui->pageStackIdle(); }

    void showPage(const QString &location, const QString &name) {
        // Finding the page by name is not enough, as it can be there while the stack is still
        // moving. Only once the stack is idle is the top page compared by name, and then given
        // time to settle before anyone measures it.
        _ui->router().go(location);
        QTRY_VERIFY(_ui->item(name));
        QTRY_VERIFY(stackIdle());
        QTRY_COMPARE(_ui->topPage()->objectName(), name);
        _ui->settle(_ui->topPage());
    }

    // A popup's own item, which holds its content, header and footer.
    [[nodiscard]] QQuickItem *popupItem(const QString &name) const {
        // `opened` turns true only when the opening transition has ended, so waiting for a
        // non-null result also waits out the animation. The result is null as well when there is
        // no popup of that name.
        QObject *popup = _ui->object(name);
        if (!popup || !popup->property("opened").toBool())
            return nullptr;
        // A popup is a QObject and not an item, so it has no box of its own to map. The parent of
        // its content item is the item that draws the whole popup.
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }

    // Opens the screen of that name; `scope` is what holds it (a page or a popup's item).
    void open(const QString &screen, QQuickItem *&scope) {
        // Cleared first because a failed QTRY check returns from this method alone and the caller
        // goes on. For a plain page whose row does not turn up, the scope stays null and the
        // caller's QVERIFY(scope) stops the test.
        scope = nullptr;
        if (screen == QLatin1String("library")) {
            showPage(QStringLiteral("/library"), QStringLiteral("libraryScreen"));
            QTRY_VERIFY(_ui->item(QStringLiteral("libraryRow0")));
        } else if (screen == QLatin1String("folder")) {
            showPage(QStringLiteral("/library/folder-rock"), QStringLiteral("libraryScreen"));
            QTRY_VERIFY(_ui->item(QStringLiteral("libraryRow0")));
        } else if (screen == QLatin1String("playlist")) {
            showPage(QStringLiteral("/library/playlist/") + playlistId, QStringLiteral("playlistScreen"));
            QTRY_VERIFY(_ui->item(QStringLiteral("songTile0")));
        } else if (screen == QLatin1String("search")) {
            showPage(QStringLiteral("/search"), QStringLiteral("searchScreen"));
            QQuickItem *field = _ui->item(QStringLiteral("searchField"));
            // The field may hold text from an earlier test. Selecting all of it makes the typed
            // letter replace it; when it already reads "e", the results are taken as they are.
            if (field->property("text").toString() != QLatin1String("e")) {
                field->forceActiveFocus();
                QMetaObject::invokeMethod(field, "selectAll");
                _ui->type(QStringLiteral("e"));
            }
            // The loaded state comes first and the list builds its rows from it afterwards, so the
            // first row is waited for separately.
            QTRY_COMPARE(_ui->app().searchCubit().kindName(), QStringLiteral("SearchLoaded"));
            QTRY_VERIFY(_ui->item(QStringLiteral("searchResult0")));
        } else if (screen == QLatin1String("downloaded")) {
            showPage(QStringLiteral("/downloaded"), QStringLiteral("downloadedSongsScreen"));
            QTRY_VERIFY(_ui->item(QStringLiteral("downloadedSong0")));
        } else if (screen == QLatin1String("requests")) {
            showPage(QStringLiteral("/requests"), QStringLiteral("requestsScreen"));
            QTRY_VERIFY(_ui->item(QStringLiteral("categorySelector")));
        } else if (screen == QLatin1String("settings")) {
            showPage(QStringLiteral("/settings"), QStringLiteral("settingsScreen"));
        } else if (screen == QLatin1String("about")) {
            // The dialog is opened from a row of the settings page, so that page comes first. The
            // early return keeps the last line of this method from replacing the popup with the
            // page under it.
            showPage(QStringLiteral("/settings"), QStringLiteral("settingsScreen"));
            tap(_ui->item(QStringLiteral("aboutRow")));
            QTRY_VERIFY(popupItem(QStringLiteral("aboutDialog")));
            scope = popupItem(QStringLiteral("aboutDialog"));
            return;
        } else if (screen == QLatin1String("song sheet")) {
            // The inner call sets the scope to the playlist page; it is overwritten below once the
            // sheet is open.
            open(QStringLiteral("playlist"), scope);
            QQuickItem *tile = _ui->item(QStringLiteral("songTile0"));
            revealAboveMiniPlayer(tile);
            // Worked out only after the row has been revealed, because scrolling moves it. A
            // centre taken earlier could send the click to the mini player or to another row.
            const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
            QTest::mouseClick(&_ui->view(), Qt::RightButton, {}, centre.toPoint());
            QTRY_VERIFY(popupItem(QStringLiteral("songTileSheet")));
            scope = popupItem(QStringLiteral("songTileSheet"));
            return;
        } else if (screen == QLatin1String("playlist options") || screen == QLatin1String("folder options")) {
            open(QStringLiteral("library"), scope);
            const bool folder = screen == QLatin1String("folder options");
            // The rows: the two folders, then the playlists.
            QQuickItem *row =
                _ui->item(folder ? QStringLiteral("libraryRow0") : QStringLiteral("libraryRow2"));
            QVERIFY(row);
            revealAboveMiniPlayer(row);
            const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
            QTest::mouseClick(&_ui->view(), Qt::RightButton, {}, centre.toPoint());
            const QString sheet =
                folder ? QStringLiteral("folderOptionsSheet") : QStringLiteral("playlistOptionsSheet");
            QTRY_VERIFY(popupItem(sheet));
            scope = popupItem(sheet);
            return;
        } else if (screen == QLatin1String("creation")) {
            open(QStringLiteral("library"), scope);
            tap(_ui->item(QStringLiteral("libraryAddButton")));
            QTRY_VERIFY(popupItem(QStringLiteral("creationSheet")));
            scope = popupItem(QStringLiteral("creationSheet"));
            return;
        } else if (screen == QLatin1String("up next")) {
            // The route a keyboard user takes: Enter on the focused mini player opens the full
            // player. The button can exist before the panel has finished expanding, so that is
            // waited for before the click. This branch leaves the full player open under the
            // sheet, and close() folds it again.
            card()->forceActiveFocus(Qt::TabFocusReason);
            _ui->key(Qt::Key_Return);
            QTRY_VERIFY(_ui->item(QStringLiteral("upNextButton")));
            QTRY_VERIFY(_ui->object(QStringLiteral("musicPlayer"))->property("expanded").toBool());
            _ui->click(QStringLiteral("upNextButton"));
            QTRY_VERIFY(popupItem(QStringLiteral("upNextSheet")));
            scope = popupItem(QStringLiteral("upNextSheet"));
            return;
        }
        scope = _ui->topPage();
    }

    // Closes what open() opened over the page: a dialog or sheet, the full player.
    void close(const QString &screen) {
        // All the popups are tried whatever the screen's name is, so one left open by mistake does
        // not stay over the next test.
        for (const char *name : {"aboutDialog", "songTileSheet", "upNextSheet", "playlistOptionsSheet",
                                 "folderOptionsSheet", "creationSheet"}) {
            // A sheet is gone once closed.
            QPointer<QObject> popup = _ui->object(QString::fromLatin1(name));
            // `visible` is tested here and not `opened`, so that a popup still in the middle of
            // its opening transition is closed too.
            if (popup && popup->property("visible").toBool()) {
                QMetaObject::invokeMethod(popup, "close");
                // The QPointer turns null if the popup is deleted on closing, and that counts as
                // closed just as being hidden does.
                QTRY_VERIFY(!popup || !popup->property("visible").toBool());
            }
        }
        // Comes after the loop, so the sheet is gone before the full player beneath it is folded.
        if (screen == QLatin1String("up next")) {
            QObject *panel = _ui->object(QStringLiteral("musicPlayer"));
            QMetaObject::invokeMethod(panel, "onCloseTap");
            QTRY_VERIFY(panel->property("collapsed").toBool());
        }
        _ui->waitFrames(2);
    }

    // Scrolls the item's scrolling area so that the item is above the mini player as well, as a
    // person would before clicking it.
    void revealAboveMiniPlayer(QQuickItem *target) {
        // This brings the item into its scrolling area, but the mini player can cover the bottom
        // of that area, so what follows may have to scroll further. Before a song is loaded there
        // is no card and this step is all that is needed.
        _ui->reveal(target);
        QQuickItem *c = card();
        if (!target || !c)
            return;
        const qreal over = sceneBox(target).bottom() + 8 - sceneBox(c).top();
        if (over <= 0)
            return;
        // Only the nearest scrolling parent is moved. An item in no scrolling area stays where it
        // is.
        for (QQuickItem *p = target->parentItem(); p; p = p->parentItem()) {
            if (p->inherits("QQuickFlickable")) {
                p->setProperty("contentY", p->property("contentY").toReal() + over);
                _ui->settle(target);
                return;
            }
        }
    }
    // Clicks only once the item is clear of the mini player, which would otherwise take the click.
    // A null target fails the test here, but the calling method still runs on.
    void tap(QQuickItem *target) {
        QVERIFY(target);
        revealAboveMiniPlayer(target);
        _ui->click(target);
    }

    // Scrolls to the very end, where a wheel or a drag stops: the content's end and its bottom
    // margin at the area's bottom. Lists make their rows as they go, so until nothing changes.
    void scrollToEnd(QQuickItem *scroller) {
        // Short sheets may have no scrolling area at all, and they already show their end.
        if (!scroller)
            return;
        qreal last = -1e9;
        for (int i = 0; i < 50; ++i) {
            // With a content height of 1000, a bottom margin of 100 and an area 500 high, the end
            // is at 600. originY has to be added because a list may shift its origin while it
            // creates rows.
            const qreal end = scroller->property("originY").toReal() +
                              scroller->property("contentHeight").toReal() +
                              scroller->property("bottomMargin").toReal() - scroller->height();
            const qreal start =
                scroller->property("originY").toReal() - scroller->property("topMargin").toReal();
            // Content shorter than its area gives an end before the start, for instance -200
            // against 0. Taking the larger of the two keeps such content at its top.
            const qreal wanted = qMax(start, end);
            // qFuzzyCompare() is of little use next to zero, so both sides are moved by 1. The
            // loop ends when two rounds in a row want the same position; the limit of 50 ends it
            // if the list's estimate does not come to rest.
            if (qFuzzyCompare(wanted + 1, last + 1))
                break;
            scroller->setProperty("contentY", wanted);
            last = wanted;
            _ui->waitFrames(2);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        // Roles and names are there only while accessibility is on.
        QAccessible::setActive(true);
        QVERIFY(_dir.isValid());
        // The server has to be up before the login, and the login has to give its token before
        // prepare() can put it in the app's folder.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        _tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 300);
        QVERIFY(!_tone.isEmpty());
        const QString folder = _dir.filePath(QStringLiteral("layout"));
        UiApp::prepare(folder, _server.baseUrl(), UiApp::loginEntry(), token);
        {
            // The full player's "Up next" sheet is there with play-through on.
            platform::PreferencesStore store(folder + QStringLiteral("/settings.json"));
            // waitFor() blocks until the write has finished, and the enclosing block destroys the
            // store before the app is created over the same folder.
            QCoro::waitFor(store.setBool(settings_keys::continuousPlayEnabled, true));
        }
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start(sizes().first()));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
        // The library page can be there before the server has answered, so the tests begin only
        // when the status has loaded as well.
        QTRY_COMPARE(_ui->app().serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
    }

    // Ends the app while the server and the temporary folder still exist.
    void cleanupTestCase() { _ui.reset(); }

    void init() {
        // Such patterns hold for one test function only, so they are set again before each. An
        // error in a QML binding only prints a warning; this turns it into a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
        // A handler that reads a signal's parameter it does not declare (the snack bar's text).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Injection of parameters")));
    }

    // Before any song the snack bar sits above the tab bar; once the mini player is there, above
    // the mini player; with a page over the whole window (the mini player under it), down again.
    void snackBarStaysAboveTheMiniPlayer() {
        resizeTo(sizes().first());
        // The first part measures the window without a mini player, so this test cannot follow one
        // that has loaded a song.
        QVERIFY(!player().hasSong());
        QQuickItem *navBar = _ui->item(QStringLiteral("navBar"));
        QVERIFY(navBar);
        Messenger &messenger = _ui->app().messenger();
        messenger.showSnackBar(QStringLiteral("Before the song"));
        QTRY_VERIFY(_ui->item(QStringLiteral("snackBar")));
        // This pointer is used to the end of the test: later messages change the text in the same
        // bar, they do not make a new one.
        QQuickItem *bar = _ui->item(QStringLiteral("snackBar"));
        _ui->settle(bar);
        QCOMPARE(sceneBox(bar).bottom(), sceneBox(navBar).top() - 16);

        _songs.clear();
        for (int i = 0; i < 8; ++i)
            _songs.append(
                makeSong(QStringLiteral("size%1").arg(i), QStringLiteral("Layout Song %1").arg(i + 1)));
        player().requestPlaySong(_songs[0], _songs[0].songFiles.first().id);
        QTRY_VERIFY(player().isPlaying());
        // Paused so that the tone does not run to its end while the layout is measured. The song
        // stays loaded, and with it the mini player.
        player().requestTogglePlayPause();
        QTRY_VERIFY(!player().isPlaying());
        // Starts at 1 because the playing song is in the queue already: one playing and seven
        // added make the length of 8 checked next.
        for (int i = 1; i < _songs.size(); ++i)
            player().requestAddToQueue(_songs[i]);
        QTRY_COMPARE(player().queueLength(), int(_songs.size()));
        waitMiniPlayer();

        for (const QSize size : sizes()) {
            resizeTo(size);
            waitMiniPlayer();
            messenger.showSnackBar(QStringLiteral("Above the mini player"));
            // The bar may still show the message before this one, so the new text is waited for
            // before its place is measured.
            QTRY_COMPARE(text(_ui->item(QStringLiteral("snackBarText"))),
                         QStringLiteral("Above the mini player"));
            _ui->settle(bar);
            const QRectF mini = sceneBox(card());
            const QRectF box = sceneBox(bar);
            // At least 8 has to stay free between the two: with the mini player's top at 480, the
            // bar may reach down to 472.
            QVERIFY2(box.bottom() <= mini.top() - 8,
                     qPrintable(QStringLiteral("snack bar bottom %1, mini player top %2")
                                    .arg(box.bottom())
                                    .arg(mini.top())));
            QVERIFY(box.top() >= 0);
            _ui->screenshot(QStringLiteral("layout-snack-bar-%1.png").arg(sizeName(size)));
        }

        // The picker lies over the whole window, the mini player with the rest.
        _ui->router().push(QStringLiteral("/picker?songId=song-wav"));
        QTRY_VERIFY(_ui->router().windowPages().size() > 0);
        messenger.showSnackBar(QStringLiteral("Over the picker"));
        QTRY_COMPARE(text(_ui->item(QStringLiteral("snackBarText"))), QStringLiteral("Over the picker"));
        _ui->settle(bar);
        // With the mini player covered, the bar rests 16 above the window's edge. The loop before
        // ended on the last size, so a height of 1080 gives 1064, and 540 in the doubled run gives
        // 524. The check is repeated because the bar may still be on its way down.
        QTRY_COMPARE(sceneBox(bar).bottom(), qreal(windowSize().height() - 16));
        _ui->router().pop();
        QTRY_VERIFY(_ui->router().windowPages().isEmpty());
        QTRY_VERIFY(sceneBox(bar).bottom() <= sceneBox(card()).top() - 8);

        // Over the full player, inside the window, over none of its texts and controls: the title,
        // the artist, the seek bar, the buttons.
        QObject *panel = _ui->object(QStringLiteral("musicPlayer"));
        // Each round starts from the collapsed player and folds it again at its end, since the
        // Enter that opens it goes to the mini player's card.
        for (const QSize size : sizes()) {
            resizeTo(size);
            waitMiniPlayer();
            card()->forceActiveFocus(Qt::TabFocusReason);
            _ui->key(Qt::Key_Return);
            QTRY_VERIFY(panel->property("expanded").toBool());
            // The size in the message makes the text differ from round to round, so the wait below
            // cannot be met by the message of the round before.
            const QString message = QStringLiteral("Over the full player at ") + sizeName(size);
            messenger.showSnackBar(message);
            QTRY_COMPARE(text(_ui->item(QStringLiteral("snackBarText"))), message);
            _ui->settle(bar);
            const QRectF box = sceneBox(bar);
            QVERIFY(QRectF(QPointF(0, 0), QSizeF(windowSize())).contains(box));
            QQuickItem *full = _ui->item(QStringLiteral("fullPlayerContent"));
            QVERIFY(full);
            const QList<QQuickItem *> under = shownTextsAndControls(full);
            // If the walk had found nothing, the loop below would pass without checking anything.
            // These two texts prove that the list holds the player's contents.
            QVERIFY(under.contains(_ui->item(QStringLiteral("fullPlayerTitle"))));
            QVERIFY(under.contains(_ui->item(QStringLiteral("fullPlayerArtist"))));
            for (QQuickItem *item : under) {
                const QRectF itemBox = sceneBox(item);
                // Boxes that only touch along an edge do not count as intersecting.
                QVERIFY2(!box.intersects(itemBox),
                         qPrintable(QStringLiteral("snack bar %1..%2 over %3 (%4) at %5..%6")
                                        .arg(box.top())
                                        .arg(box.bottom())
                                        .arg(item->objectName(),
                                             QString::fromLatin1(item->metaObject()->className()))
                                        .arg(itemBox.top())
                                        .arg(itemBox.bottom())));
            }
            _ui->screenshot(QStringLiteral("layout-snack-bar-full-player-%1.png").arg(sizeName(size)));
            QMetaObject::invokeMethod(panel, "onCloseTap");
            QTRY_VERIFY(panel->property("collapsed").toBool());
            // Closed, the bar is above the mini player again.
            _ui->settle(bar);
            QTRY_VERIFY(sceneBox(bar).bottom() <= sceneBox(card()).top() - 8);
        }
    }

    // Picking a category changes no segment's width: each keeps its place in the row.
    void requestCategoriesKeepTheirWidth() {
        resizeTo(sizes().first());
        QVERIFY(_ui->router().windowPages().isEmpty());
        showPage(QStringLiteral("/requests"), QStringLiteral("requestsScreen"));
        const QStringList categories{"song", "album", "song_only"};
        // A missing segment is given as -1, which the check on `before` refuses; otherwise two
        // rows with the same gap would compare as equal.
        const auto widths = [&] {
            QList<qreal> out;
            for (const QString &value : categories) {
                QQuickItem *segment = _ui->item(QStringLiteral("categorySegment_") + value);
                out.append(segment ? segment->width() : -1);
            }
            return out;
        };
        QTRY_VERIFY(_ui->item(QStringLiteral("categorySegment_song_only")));
        // The page starts out with this category picked, and the first widths are measured in that
        // state.
        QTRY_COMPARE(_ui->item(QStringLiteral("categorySegment_song_only"))->property("checked").toBool(),
                     true);
        const QList<qreal> before = widths();
        QVERIFY(!before.contains(-1));
        for (const QString &value : categories) {
            QQuickItem *segment = _ui->item(QStringLiteral("categorySegment_") + value);
            tap(segment);
            QTRY_VERIFY(segment->property("checked").toBool());
            // The mark of the picked segment may change the layout a little after `checked` does,
            // so the widths are read a few frames later.
            _ui->waitFrames(2);
            QCOMPARE(widths(), before);
        }
        // The label and its mark fit the segment that shows both.
        for (const QString &value : categories) {
            QQuickItem *segment = _ui->item(QStringLiteral("categorySegment_") + value);
            // The first child of the content item carries the label and the mark. Its width is
            // held against the segment's because content that is too wide would spill over without
            // changing the segment.
            auto *content = segment->property("contentItem").value<QQuickItem *>();
            QVERIFY(content && !content->childItems().isEmpty());
            QVERIFY(content->childItems().first()->width() <= segment->width());
        }
        // Leaves the page with the category it started on.
        tap(_ui->item(QStringLiteral("categorySegment_song_only")));
        QTRY_VERIFY(_ui->item(QStringLiteral("categorySegment_song_only"))->property("checked").toBool());
    }

    // The search field's clear button: there while the field has text, named, reached with Tab,
    // and pressed by click, Enter or Space it empties the field and the results, and gives the
    // field the keyboard back.
    void searchFieldClearButton_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << QStringLiteral("click");
        QTest::newRow("enter") << QStringLiteral("enter");
        QTest::newRow("space") << QStringLiteral("space");
        QTest::newRow("escape in the field") << QStringLiteral("escape");
    }
    void searchFieldClearButton() {
        QFETCH(QString, how);
        resizeTo(sizes().first());
        showPage(QStringLiteral("/search"), QStringLiteral("searchScreen"));
        QQuickItem *field = _ui->item(QStringLiteral("searchField"));
        QVERIFY(field);
        // The field can still hold text from open() or from another row, so it is emptied with the
        // keyboard first. Without that, the check that there is no button yet would depend on the
        // order of the tests.
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        _ui->key(Qt::Key_Backspace);
        QTRY_COMPARE(_ui->app().searchCubit().kindName(), QStringLiteral("SearchInitial"));
        // Nothing to clear: no button.
        QVERIFY(!_ui->item(QStringLiteral("searchClearButton")));

        _ui->type(QStringLiteral("light"));
        QTRY_COMPARE(_ui->app().searchCubit().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_VERIFY(_ui->item(QStringLiteral("searchResult0")));
        QQuickItem *clear = _ui->item(QStringLiteral("searchClearButton"));
        QVERIFY(clear);
        // Gives an answer only because initTestCase() has switched accessibility on.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(clear);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Clear search"));
        // Inside the field, beside the text, not over it.
        const QRectF fieldBox = sceneBox(field);
        QVERIFY(fieldBox.contains(sceneBox(clear)));
        // The padding keeps the typed text out of the strip where the button sits, so it has to be
        // at least as wide as the button.
        QVERIFY(field->property("rightPadding").toReal() >= clear->width());

        if (how == QLatin1String("click")) {
            _ui->click(clear);
        } else if (how == QLatin1String("escape")) {
            // Escape is handled while the keyboard is still in the field; the Enter and Space rows
            // first move to the button with one Tab.
            QVERIFY(field->hasActiveFocus());
            _ui->key(Qt::Key_Escape);
        } else {
            _ui->key(Qt::Key_Tab);
            QTRY_VERIFY(clear->hasActiveFocus());
            // Its name shows as a tooltip on keyboard focus, as on hover.
            QTRY_VERIFY(shownText(_ui->view().contentItem(), QStringLiteral("Clear search"), clear));
            _ui->screenshot(QStringLiteral("layout-search-clear-focused-%1.png").arg(sizeName(windowSize())));
            _ui->key(how == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Space);
        }
        QTRY_COMPARE(field->property("text").toString(), QString());
        QTRY_COMPARE(_ui->app().searchCubit().kindName(), QStringLiteral("SearchInitial"));
        // The state's name and the result list are separate, so both are checked: rows left in the
        // list would show old results under an empty field.
        QCOMPARE(_ui->app().searchCubit().results()->rowCount(), 0);
        QVERIFY(!_ui->item(QStringLiteral("searchResult0")));
        QVERIFY(!_ui->item(QStringLiteral("searchClearButton")));
        // The button disappears with the text, possibly while it has the keyboard, so the focus
        // has to be handed back to the field or the next key would go nowhere.
        QTRY_VERIFY(field->hasActiveFocus());
    }

    // Walked with the keyboard, every row and button it reaches in a list shows whole, above the
    // mini player: the list scrolls on as far as the mini player needs.
    void focusedRowsStayClearOfTheMiniPlayer_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<int>("key");
        QTest::newRow("library, Tab")
            << QStringLiteral("library") << QStringLiteral("libraryRow0") << int(Qt::Key_Tab);
        QTest::newRow("library, Down")
            << QStringLiteral("library") << QStringLiteral("libraryRow0") << int(Qt::Key_Down);
        QTest::newRow("playlist, Tab")
            << QStringLiteral("playlist") << QStringLiteral("songTile0") << int(Qt::Key_Tab);
        QTest::newRow("playlist, Down")
            << QStringLiteral("playlist") << QStringLiteral("songTile0") << int(Qt::Key_Down);
        QTest::newRow("search, Tab") << QStringLiteral("search") << QStringLiteral("searchResult0")
                                     << int(Qt::Key_Tab);
        QTest::newRow("downloaded, Tab")
            << QStringLiteral("downloaded") << QStringLiteral("downloadedSong0") << int(Qt::Key_Tab);
        QTest::newRow("downloaded, Down")
            << QStringLiteral("downloaded") << QStringLiteral("downloadedSong0") << int(Qt::Key_Down);
    }
    void focusedRowsStayClearOfTheMiniPlayer() {
        QFETCH(QString, screen);
        QFETCH(QString, firstRow);
        QFETCH(int, key);
        QVERIFY(player().hasSong());
        resizeTo(sizes().first());
        waitMiniPlayer();
        QQuickItem *scope = nullptr;
        open(screen, scope);
        QVERIFY(scope);
        QQuickItem *list = mainScroller(scope);
        QVERIFY(list);
        // The top position includes the margin: an origin of 0 and a top margin of 16 give -16. It
        // is kept to prove at the end that the list has scrolled.
        const qreal start = list->property("originY").toReal() - list->property("topMargin").toReal();
        list->setProperty("contentY", start);
        _ui->waitFrames(2);
        QQuickItem *first = _ui->item(firstRow);
        QVERIFY(first);
        // The Tab reason makes the row take focus as it would from the keyboard, so it behaves as
        // in a real walk.
        first->forceActiveFocus(Qt::TabFocusReason);
        // Read once, as neither the window nor the mini player moves during the walk.
        const qreal miniTop = sceneBox(card()).top();
        const qreal listTop = sceneBox(list).top();
        // The walk starts with rows under the mini player or below it.
        QVERIFY(sceneBox(lowestControl(list)).bottom() > miniTop);
        QSet<QQuickItem *> reached;
        for (int i = 0; i < 60; ++i) {
            QQuickItem *focused = _ui->view().activeFocusItem();
            QVERIFY(focused);
            // Tab goes on to other controls after the last one in the list, and the walk ends
            // there.
            if (!list->isAncestorOf(focused))
                break;
            // Gives the list time to scroll the newly focused row into place before it is
            // measured.
            _ui->waitFrames(2);
            const QRectF box = sceneBox(focused);
            const QString where =
                QStringLiteral("%1 at %2..%3").arg(focused->objectName()).arg(box.top()).arg(box.bottom());
            QVERIFY2(box.bottom() <= miniTop, qPrintable(where));
            QVERIFY2(box.top() >= listTop, qPrintable(where));
            // Meeting an item twice means the key no longer leads anywhere new, as when Down
            // leaves the focus on the last row.
            if (reached.contains(focused))
                break;
            reached.insert(focused);
            _ui->key(Qt::Key(key));
        }
        QVERIFY(list->property("contentY").toReal() > start);
        // A walk that left the list at once would have met none of the checks above, so a fair
        // number of stops is required.
        QVERIFY(reached.size() >= 4);
        close(screen);
    }

    // With the mini player showing, each screen scrolled to its end shows its last control whole:
    // below the app bar, above the mini player (unless a popup lies over both), inside the window.
    void everyScreenReachesItsLastControl_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("screen");
        for (const QSize size : sizes()) {
            // Thirteen screens at each size: 26 rows in a normal run and 13 in the doubled one.
            // The names have to match those open() compares with, since it takes an unknown one
            // for the page already on top.
            for (const char *screen :
                 {"library", "folder", "playlist", "search", "downloaded", "requests", "settings", "about",
                  "song sheet", "up next", "playlist options", "folder options", "creation"})
                QTest::addRow("%s %s", qPrintable(sizeName(size)), screen)
                    << size << QString::fromLatin1(screen);
        }
    }
    void everyScreenReachesItsLastControl() {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        QVERIFY(player().hasSong());
        resizeTo(size);
        waitMiniPlayer();
        QQuickItem *scope = nullptr;
        open(screen, scope);
        QVERIFY(scope);
        // open() returns the top page itself for a plain page and the popup's item for a dialog or
        // sheet, so comparing the two tells which limits apply.
        const bool popup = scope != _ui->topPage();
        _ui->settle(scope);
        scrollToEnd(mainScroller(scope));
        // Looked for only after scrolling, because a list may not have created its last rows
        // before.
        QQuickItem *last = lowestControl(scope);
        QVERIFY(last);
        _ui->settle(last);
        const QRectF box = sceneBox(last);
        const QRectF window(QPointF(0, 0), QSizeF(windowSize()));
        const QString where =
            QStringLiteral("%1 (%2) at %3,%4 %5x%6")
                .arg(last->objectName(), QString::fromLatin1(last->metaObject()->className()))
                .arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height());
        QVERIFY2(window.contains(box), qPrintable(where));
        if (popup) {
            // A popup lies over the app bar and the mini player, so the control has to stay within
            // the popup's own box instead.
            QVERIFY2(sceneBox(scope).contains(box), qPrintable(where));
        } else {
            auto *bar = scope->property("appBar").value<QQuickItem *>();
            // A page without an app bar may use the window from its top edge.
            const qreal top = bar ? sceneBox(bar).bottom() : 0;
            QVERIFY2(box.top() >= top, qPrintable(where));
            QVERIFY2(box.bottom() <= sceneBox(card()).top(),
                     qPrintable(where + QStringLiteral(", mini player top %1").arg(sceneBox(card()).top())));
        }
        // Spaces are replaced to keep the file names plain: "song sheet" at 720 x 560 is saved as
        // layout-song-sheet-720x560.png.
        _ui->screenshot(
            QStringLiteral("layout-%1-%2.png").arg(QString(screen).replace(u' ', u'-'), sizeName(size)));
        close(screen);
    }

    // The About dialog stays inside the window at every size. Where its text is longer than the
    // room, the text scrolls: Tab reaches it with its ring, and the keys take it to its last line
    // and back; where it fits, Tab passes it by.
    void aboutDialogScrollsWhereItHasNoRoom_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize size : sizes())
            QTest::addRow("%s", qPrintable(sizeName(size))) << size;
        // Shorter than the whole text.
        const QSize short_(sizes().first().width(), 400);
        QTest::addRow("%s", qPrintable(sizeName(short_))) << short_;
    }
    void aboutDialogScrollsWhereItHasNoRoom() {
        QFETCH(QSize, size);
        resizeTo(size);
        QQuickItem *scope = nullptr;
        open(QStringLiteral("about"), scope);
        QVERIFY(scope);
        _ui->settle(scope);
        const QRectF window(QPointF(0, 0), QSizeF(windowSize()));
        QVERIFY2(window.contains(sceneBox(scope)), qPrintable(QStringLiteral("dialog %1,%2 %3x%4")
                                                                  .arg(sceneBox(scope).x())
                                                                  .arg(sceneBox(scope).y())
                                                                  .arg(sceneBox(scope).width())
                                                                  .arg(sceneBox(scope).height())));
        QQuickItem *scroller = _ui->item(QStringLiteral("aboutScroller"));
        QVERIFY(scroller);
        QQuickItem *first = _ui->item(QStringLiteral("aboutName"));
        QQuickItem *last = _ui->item(QStringLiteral("shortcutText13"));
        QVERIFY(first && last);
        // True only when the whole item lies inside the scrolling area's box; a line cut at the
        // edge does not count.
        const auto inView = [&](QQuickItem *item) { return sceneBox(scroller).contains(sceneBox(item)); };
        // The half pixel of slack keeps a rounding difference from being taken for text that needs
        // scrolling.
        const bool scrolls = scroller->property("contentHeight").toReal() > scroller->height() + 0.5;
        // Only the added 400 high window is this low. It has to scroll, so the second half of the
        // test is sure to run for at least one size.
        if (size.height() < 500)
            QVERIFY(scrolls);

        // Tab from the dialog's start: the text first when it scrolls, then the Close button.
        QQuickItem *closeButton = _ui->item(QStringLiteral("aboutClose"));
        QVERIFY(closeButton);
        scope->forceActiveFocus(Qt::OtherFocusReason);
        QList<QQuickItem *> reached;
        // Four presses are enough to pass the dialog's few stops, wherever the first one lands.
        for (int i = 0; i < 4; ++i) {
            _ui->key(Qt::Key_Tab);
            _ui->waitFrames(1);
            reached.append(_ui->view().activeFocusItem());
        }
        // Checked both ways: the text has to be among the stops when it scrolls, and must not be
        // when it fits.
        QCOMPARE(reached.contains(scroller), scrolls);
        QVERIFY(reached.contains(closeButton));
        if (!scrolls) {
            QVERIFY(inView(first));
            QVERIFY(inView(last));
            _ui->screenshot(QStringLiteral("layout-about-fits-%1.png").arg(sizeName(size)));
            close(QStringLiteral("about"));
            return;
        }
        scroller->forceActiveFocus(Qt::TabFocusReason);
        // The ring is looked for from the scrolling area's parent, as it is drawn beside the area
        // and does not scroll with the text.
        QVERIFY(UiApp::itemIn(scroller->parentItem(), QStringLiteral("focusRing")));
        QVERIFY(inView(first));
        QVERIFY(!inView(last));
        _ui->key(Qt::Key_End);
        QTRY_VERIFY(inView(last));
        QVERIFY(!inView(first));
        _ui->screenshot(QStringLiteral("layout-about-end-%1.png").arg(sizeName(size)));
        _ui->key(Qt::Key_Home);
        QTRY_VERIFY(inView(first));
        // Down arrow by arrow reaches the end as well.
        for (int i = 0; i < 40 && !inView(last); ++i) {
            _ui->key(Qt::Key_Down);
            _ui->waitFrames(1);
        }
        QVERIFY(inView(last));
        // Three pages are enough to get from the end back to the first line.
        _ui->key(Qt::Key_PageUp);
        _ui->key(Qt::Key_PageUp);
        _ui->key(Qt::Key_PageUp);
        QTRY_VERIFY(inView(first));
        close(QStringLiteral("about"));
    }
};

// Writes the main() that creates the application object and runs the slots. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestWindowLayout)
#include "test_window_layout.moc"
