// Where the keyboard focus goes and what a screen reader is told: focus after pages and sheets
// come and go, focus rings that show on every background, the password field's name, the song
// the player holds, and the actions that open a row's sheet.
#include "platform/audio/audio_test_support.h"
#include "support/ui_app.h"

#include "app/service/music/music_player_cubit.h"
#include "reference_server_process.h"

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::UiApp;

namespace {

// A song whose file is already where downloads go.
Song songOnDisk(const QString &id, const QString &title, const QString &artist, const QString &tone) {
    // The file id is built from the song id: "n1" gives "file-n1". Different song ids therefore
    // lead to different files, and several songs can be on disk at once.
    Song song;
    song.id = id;
    song.title = title;
    song.artist = artist;
    const RemoteFile file{QStringLiteral("file-") + id, QStringLiteral("flac")};
    song.songFiles = {file};
    QDir().mkpath(RemoteFile::getDownloadDirectory());
    // QFile::copy does not overwrite, so a file left by an earlier call has to go first or the old
    // one would stay in place.
    QFile::remove(file.localPath());
    QFile::copy(tone, file.localPath());
    return song;
}

// One stop on the accessibility walk. Role and name are copied when the walk passes; the object is
// a plain pointer, not owned, used only to compare identity. It is null for an interface that has
// no QObject behind it.
struct Node {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QObject *object = nullptr;
};

// What a screen reader can walk to from the window; hidden parts left out.
void collect(QAccessibleInterface *iface, QList<Node> &out, int depth = 0) {
    // An invisible node ends the walk for everything below it as well, so a visible child of a
    // hidden parent is not collected. A null child is dropped here too, which lets the loop below
    // pass on whatever child() returns. The depth limit bounds the recursion.
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 100)
        return;
    // A parent is added before its children, so the list is in reading order from the window down.
    out.append(Node{iface->role(), iface->text(QAccessible::Name), iface->object()});
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}

// Each call walks the tree anew and returns a snapshot. A list kept from before a change still
// holds the old names, so a check that has to wait for a change calls this again on each try.
QList<Node> accessibleTree(QWindow &window) {
    QList<Node> nodes;
    collect(QAccessible::queryAccessibleInterface(&window), nodes);
    return nodes;
}

// Object, role and name must all match on the same node. Asking an item directly for its interface
// would not show that a walk from the window reaches it; finding it in this list does. An empty
// list gives false.
bool reachableAs(const QList<Node> &nodes, QObject *object, QAccessible::Role role, const QString &name) {
    return std::any_of(nodes.cbegin(), nodes.cend(),
                       [&](const Node &n) { return n.object == object && n.role == role && n.name == name; });
}

// The contrast ratio of two colours as the web's accessibility guidelines define it (1 to 21).
double contrast(QColor a, QColor b) {
    // Each sRGB channel is made linear, then the three are weighted by how bright they look; the
    // weights add up to 1. Black gives 0 and white gives 1. Alpha plays no part.
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black is (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An object without an interface gives a marker text instead of an empty one, so a failed
// comparison shows whether the description was empty or the object could not be asked at all.
QString description(QObject *object) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Description) : QStringLiteral("<not accessible>");
}

} // namespace

// One server, one token and one tone file serve every case. The password case builds its own
// logged-out program for each row, while the other cases share the one in _ui and so must leave
// its window as the next case expects it.
class TestFocus : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Started once in initTestCase; both the shared program and the password case's own ones are
    // pointed at its address.
    ReferenceServer _server;
    QString _token;
    // Path of the one generated tone that songOnDisk copies for each song.
    QString _tone;
    // Null until a case first calls startApp(). Being the last member it would also be destroyed
    // first, before the server and the folder it works with.
    std::unique_ptr<UiApp> _ui;

    [[nodiscard]] MusicPlayerCubit &player() const { return _ui->app().musicPlayerCubit(); }
    [[nodiscard]] QObject *panel() const { return _ui->object(QStringLiteral("musicPlayer")); }

    // The logged-in program most cases share.
    [[nodiscard]] bool startApp() {
        // The program is started by whichever case needs it first, so a case can be run alone;
        // later calls reuse it.
        if (_ui)
            return true;
        _ui = UiApp::startLoggedIn(_dir.filePath(QStringLiteral("app")), _server.baseUrl(), _token);
        // The wait for the first library row means a caller begins with the library filled, not
        // merely with a window open.
        return _ui && QTest::qWaitFor([this] { return _ui->item(QStringLiteral("libraryRow0")) != nullptr; });
    }

private Q_SLOTS:
    // The order matters: login needs the running server, and startApp() later needs the token
    // obtained here.
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());
        _tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 120);
        QVERIFY(!_tone.isEmpty());
    }

    // The two rows cover both orders: accessibility active before the field is created, and
    // accessibility switched on when the field already exists.
    void passwordFieldIsNamed_data() {
        QTest::addColumn<bool>("turnedOnLater");
        QTest::newRow("screen reader running at start") << false;
        QTest::newRow("screen reader started later") << true;
    }

    // The password field is named like its label, and still read as a password field.
    void passwordFieldIsNamed() {
        QFETCH(bool, turnedOnLater);
        // In the "started later" row this turns accessibility off, whatever an earlier row left
        // behind, so that the field is created without it.
        QAccessible::setActive(!turnedOnLater);
        // The flag becomes 0 or 1, giving "password-0" and "password-1", so neither row finds
        // settings or a login left by the other.
        const QString folder = _dir.filePath(QStringLiteral("password-%1").arg(int(turnedOnLater)));
        // The shared program is no use here, as it is logged in; this one gets only the server's
        // address and no token, and is destroyed at the end of the row.
        UiApp::prepare(folder, _server.baseUrl());
        UiApp ui(folder);
        QVERIFY(ui.start());
        ui.click(QStringLiteral("navDestination3"));
        QTRY_VERIFY(ui.item(QStringLiteral("loginRow")));
        ui.settle(ui.item(QStringLiteral("loginRow")));
        ui.click(QStringLiteral("loginRow"));
        QTRY_VERIFY(ui.item(QStringLiteral("passwordField")));
        ui.settle(ui.item(QStringLiteral("passwordField")));
        // For the "started later" row this is the moment the screen reader appears, with the field
        // already on screen. In the other row it changes nothing.
        QAccessible::setActive(true);

        QQuickItem *field = ui.item(QStringLiteral("passwordField"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Password"));
        // The role alone is that of any text field; this state is what marks it as a password
        // field.
        QVERIFY(iface->state().passwordEdit);
        // What was typed never leaves through accessibility; what the screen shows does.
        field->forceActiveFocus();
        ui.type(QStringLiteral("hunter2"));
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("hunter2"));
        QVERIFY2(!iface->text(QAccessible::Value).contains(QStringLiteral("hunter2")),
                 qPrintable(iface->text(QAccessible::Value)));
        // The value has to equal displayText, the text as drawn, so a reader is told as much as
        // the screen shows and no more.
        QCOMPARE(iface->text(QAccessible::Value), field->property("displayText").toString());
        // A text interface is optional here, but if there is one, its whole range is searched for
        // the typed text too, since it is a second way to read the content.
        if (QAccessibleTextInterface *text = iface->textInterface())
            QVERIFY(!text->text(0, text->characterCount()).contains(QStringLiteral("hunter2")));
        // An editable text interface would offer inserting, replacing and deleting text from
        // outside; the password field must not have one.
        QVERIFY(!iface->editableTextInterface());
        // The checks above asked the field directly; this one shows that it is also found, with
        // the same role and name, on a walk from the window.
        QVERIFY(reachableAs(accessibleTree(ui.view()), field, QAccessible::EditableText,
                            QStringLiteral("Password")));
        // The user name field beside it is not a password field.
        QAccessibleInterface *name =
            QAccessible::queryAccessibleInterface(ui.item(QStringLiteral("usernameField")));
        QVERIFY(name);
        QCOMPARE(name->text(QAccessible::Name), QStringLiteral("Username"));
        QVERIFY(!name->state().passwordEdit);
        ui.item(QStringLiteral("usernameField"))->forceActiveFocus();
        ui.type(QStringLiteral("tester"));
        // For an ordinary field the value is the typed text itself, which also shows that an
        // interface obtained before typing follows later changes.
        QTRY_COMPARE(name->text(QAccessible::Value), QStringLiteral("tester"));
        QVERIFY(name->textInterface());
    }

    // The mini and the full player tell the song they hold, and follow it to the next one.
    void playerNamesTheSong() {
        // Set here as well, so that the case does not depend on the password case having run
        // before it.
        QAccessible::setActive(true);
        QVERIFY(startApp());
        const Song first =
            songOnDisk(QStringLiteral("n1"), QStringLiteral("First Light"), QStringLiteral("Aster"), _tone);
        const Song second =
            songOnDisk(QStringLiteral("n2"), QStringLiteral("Second Wind"), QStringLiteral("Birch"), _tone);
        // The empty artist is for the last part of the case, where the description must drop the "
        // by ..." part.
        const Song untitled = songOnDisk(QStringLiteral("n3"), QStringLiteral("Lone Song"), QString(), _tone);

        player().requestPlaySong(first, first.songFiles.first().id);
        QTRY_VERIFY(_ui->item(QStringLiteral("playerCard")));
        // The panel has to be fully in before its parts are looked up and read; enterValue reaches
        // 1 at that point.
        QTRY_COMPARE(panel()->property("enterValue").toReal(), 1.0);
        QQuickItem *card = _ui->item(QStringLiteral("playerCard"));
        QTRY_COMPARE(description(card), QStringLiteral("First Light by Aster"));
        // The snapshot is taken only after the description has changed to the new song, so the
        // names in it belong to that song.
        QList<Node> tree = accessibleTree(_ui->view());
        QVERIFY(reachableAs(tree, card, QAccessible::Button, QStringLiteral("Open player")));
        QVERIFY(reachableAs(tree, _ui->item(QStringLiteral("miniPlayerTitle")), QAccessible::StaticText,
                            QStringLiteral("First Light")));
        QVERIFY(reachableAs(tree, _ui->item(QStringLiteral("miniPlayerArtist")), QAccessible::StaticText,
                            QStringLiteral("Aster")));

        player().requestPlaySong(second, second.songFiles.first().id);
        QTRY_COMPARE(description(card), QStringLiteral("Second Wind by Birch"));
        // The walk stands inside the macro and is repeated on each try, because the title text may
        // follow later than the card's description.
        QTRY_VERIFY(reachableAs(accessibleTree(_ui->view()), _ui->item(QStringLiteral("miniPlayerTitle")),
                                QAccessible::StaticText, QStringLiteral("Second Wind")));

        // Opened, the full player names the song in its own texts.
        _ui->click(card);
        QTRY_VERIFY(panel()->property("expanded").toBool());
        tree = accessibleTree(_ui->view());
        QVERIFY(reachableAs(tree, _ui->item(QStringLiteral("fullPlayerTitle")), QAccessible::StaticText,
                            QStringLiteral("Second Wind")));
        QVERIFY(reachableAs(tree, _ui->item(QStringLiteral("fullPlayerArtist")), QAccessible::StaticText,
                            QStringLiteral("Birch")));
        // Opening the full player must not change what the card itself says.
        QCOMPARE(description(card), QStringLiteral("Second Wind by Birch"));

        // A song without an artist is told by its title alone.
        player().requestPlaySong(untitled, untitled.songFiles.first().id);
        QTRY_COMPARE(description(card), QStringLiteral("Lone Song"));
        QTRY_VERIFY(reachableAs(accessibleTree(_ui->view()), _ui->item(QStringLiteral("fullPlayerTitle")),
                                QAccessible::StaticText, QStringLiteral("Lone Song")));

        // The window is shared, so the player is folded away before the next case; left expanded
        // it would still be there.
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(panel()->property("collapsed").toBool());
        if (player().isPlaying())
            player().requestTogglePlayPause();
    }

    // The page is either a location or the word "sheet", which stands for the creation sheet
    // opened from the library. The last column is the checked state the control must have when its
    // ring is measured.
    void focusRingShowsOnEveryBackground_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("switchedOn");
        QTest::newRow("switch, off") << "/settings"
                                     << "soundSwitch" << false;
        QTest::newRow("switch, on") << "/settings"
                                    << "soundSwitch" << true;
        QTest::newRow("row") << "/settings"
                             << "legalRow" << false;
        QTest::newRow("selected tab") << "/settings"
                                      << "navDestination3" << false;
        QTest::newRow("selected segment") << "/requests"
                                          << "categorySegment_song" << false;
        QTest::newRow("tab not selected") << "/requests"
                                          << "navDestination0" << false;
        QTest::newRow("sheet row") << "sheet"
                                   << "newPlaylistItem" << false;
        QTest::newRow("filled button on a sheet") << "sheet"
                                                  << "creationCreate" << false;
    }

    // Reached with the keyboard, a control's focus ring stands out from what lies around it and from
    // the control's own fill: on a switch that is on, a filled button, a selected tab or segment.
    void focusRingShowsOnEveryBackground() {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(bool, switchedOn);
        QVERIFY(startApp());
        if (page == QLatin1String("sheet")) {
            _ui->router().go(QStringLiteral("/library"));
            QTRY_VERIFY(_ui->item(QStringLiteral("libraryAddButton")));
            _ui->click(QStringLiteral("libraryAddButton"));
            QTRY_VERIFY(_ui->item(QStringLiteral("newPlaylistItem")));
            // The create button is one step further in than the sheet's rows: it appears only
            // after the new playlist row is clicked.
            if (control == QLatin1String("creationCreate")) {
                _ui->click(QStringLiteral("newPlaylistItem"));
                QTRY_VERIFY(_ui->item(control));
            }
        } else {
            _ui->router().go(page);
            QTRY_VERIFY(_ui->item(control));
        }
        QQuickItem *target = _ui->item(control);
        _ui->settle(target);
        // The focus reason matters: controls show visual focus for the Tab reason, as if reached
        // by keyboard, but not for focus given by a pointer.
        target->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasActiveFocus());
        // An item without a checked property reads as false, so with switchedOn false it gets no
        // key press. The switch is pressed only if it is not yet in the wanted state.
        if (target->property("checked").toBool() != switchedOn) {
            _ui->key(Qt::Key_Space);
            QTRY_COMPARE(target->property("checked").toBool(), switchedOn);
        }
        QQuickItem *ring = UiApp::itemIn(target, QStringLiteral("focusRing"));
        QVERIFY(ring);
        // The row's tag becomes part of the file name: "switch, on" gives
        // "focus-ring-switch-on.png".
        _ui->screenshot(
            QStringLiteral("focus-ring-%1.png")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',')));

        // Along the ring's right side, half-way down: just outside it, its two lines, just inside.
        const QRectF box = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        // Scene positions are in logical units and the grabbed image is in device pixels, so every
        // position is multiplied by this ratio before a pixel is read.
        const qreal dpr = _ui->view().devicePixelRatio();
        const QImage shot = _ui->view().grabWindow();
        // Half-way down the side the ring runs straight, away from its corners.
        const int y = int(box.center().y() * dpr);
        const auto at = [&](qreal x) { return shot.pixelColor(int(x * dpr), y); };
        // With the ring's right edge at 200 and a ratio of 1, the four samples are the pixels at
        // 201, 199, 197 and 195. They depend on the ring's line widths, so a change to those means
        // moving the sample points as well.
        const QColor beyond = at(box.right() + 1.5);
        const QColor outer = at(box.right() - 1);
        const QColor inner = at(box.right() - 3);
        const QColor within = at(box.right() - 5);
        const QString seen = QStringLiteral("beyond %1, outer line %2, inner line %3, within %4")
                                 .arg(beyond.name(), outer.name(), inner.name(), within.name());
        // Three to one is the usual minimum for parts of a control. Against the surroundings the
        // outer line alone must reach it.
        QVERIFY2(contrast(outer, beyond) >= 3, qPrintable(seen));
        // Against the control's fill it is enough that one of the two lines stands out: an outer
        // line in the same colour as the fill passes if the inner line contrasts with it.
        QVERIFY2(std::max(contrast(outer, within), contrast(inner, within)) >= 3, qPrintable(seen));

        // The switch changes a setting of the shared program, so it is put back to off.
        if (switchedOn)
            _ui->key(Qt::Key_Space);
        if (page == QLatin1String("sheet")) {
            _ui->key(Qt::Key_Escape);
            QTRY_VERIFY(!_ui->object(QStringLiteral("creationSheet")));
        }
    }

    // Each case starts at the library's first page with no sheet open.
    void cleanup() {
        // This runs after every case and every data row, including the password rows, which can
        // finish before the shared program exists.
        if (!_ui)
            return;
        // Escape is sent only while one of these sheets exists. Without a sheet the key would act
        // on the page, where it can mean going back.
        for (const char *sheet : {"folderOptionsSheet", "creationSheet", "playlistOptionsSheet"}) {
            if (_ui->object(QString::fromLatin1(sheet)))
                _ui->key(Qt::Key_Escape);
        }
        _ui->router().go(QStringLiteral("/library"));
        _ui->waitFrames(4);
    }

    // The third column holds either the word "page" or the object name of the sheet expected, and
    // the test uses that name to find the sheet and to see it gone.
    void focusAfterPagesAndSheets_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("opener");
        // How the page or sheet is opened: Enter, a click, the Menu key.
        QTest::addColumn<QString>("open");
        // What comes up: a page (its first row takes the focus) or a sheet.
        QTest::addColumn<QString>("shows");
        // What takes the focus in a page opened: its first control, by name, when opened from the
        // keyboard; empty for the page itself (opened with the pointer) and for a sheet; "*" for a
        // part the page itself gives the focus to.
        QTest::addColumn<QString>("firstControl");
        // How it goes: Escape, a click on the page's back button, or a click on the named control.
        QTest::addColumn<QString>("close");
        // Opener and first control have the same name on purpose of the layout: both the library
        // and the folder page have a libraryRow0, so the name alone does not tell which page has
        // the focus.
        QTest::newRow("folder by Enter, back by Escape") << "navDestination0"
                                                         << "libraryRow0"
                                                         << "enter"
                                                         << "page"
                                                         << "libraryRow0"
                                                         << "escape";
        QTest::newRow("playlist by a click, back by its button") << "navDestination0"
                                                                 << "libraryRow2"
                                                                 << "click"
                                                                 << "page"
                                                                 << ""
                                                                 << "back";
        QTest::newRow("folder's sheet by the Menu key") << "navDestination0"
                                                        << "libraryRow1"
                                                        << "menu"
                                                        << "folderOptionsSheet"
                                                        << ""
                                                        << "escape";
        QTest::newRow("creation sheet by a click") << "navDestination0"
                                                   << "libraryAddButton"
                                                   << "click"
                                                   << "creationSheet"
                                                   << ""
                                                   << "escape";
        QTest::newRow("terms over the window by Enter, gone by their button") << "navDestination3"
                                                                              << "legalRow"
                                                                              << "enter"
                                                                              << "page"
                                                                              << "*"
                                                                              << "click:eulaAcceptButton";
    }

    // The keyboard focus goes to the first row or control of a page opened, back to the row or control
    // that opened a page or sheet once it has gone, and is never left on nothing or on a hidden item.
    void focusAfterPagesAndSheets() {
        QFETCH(QString, tab);
        QFETCH(QString, opener);
        QFETCH(QString, open);
        QFETCH(QString, shows);
        QFETCH(QString, firstControl);
        QFETCH(QString, close);
        QVERIFY(startApp());
        QQuickWindow &window = _ui->view();
        // The focused item is read afresh on each call, so the check can be polled; no focused
        // item at all counts as a failure.
        const auto focusedIsShown = [&] {
            QQuickItem *f = window.activeFocusItem();
            return f && f->isVisible();
        };
        _ui->click(tab);
        QTRY_VERIFY(_ui->item(opener));
        QQuickItem *from = _ui->item(opener);
        _ui->settle(from);
        // Kept to compare by identity: a new top page tells that one was opened, and the same item
        // on top again tells that it has gone.
        QQuickItem *pageBefore = _ui->topPage();

        if (open == QLatin1String("click")) {
            _ui->click(from);
        } else {
            from->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(from->hasActiveFocus());
            _ui->key(open == QLatin1String("menu") ? Qt::Key_Menu : Qt::Key_Return);
        }

        if (shows == QLatin1String("page")) {
            QTRY_VERIFY(_ui->topPage() != pageBefore);
            QQuickItem *page = _ui->topPage();
            _ui->settle(page);
            QTRY_VERIFY(focusedIsShown());
            QQuickItem *focused = window.activeFocusItem();
            // The focus may be on the page itself or on something inside it, but not on the page
            // left below.
            QVERIFY2(page->isAncestorOf(focused) || focused == page,
                     qPrintable(QStringLiteral("the focus is on %1").arg(focused->objectName())));
            if (firstControl == QLatin1String("*")) {
                // The page gives the focus to a part of its own choosing (the terms' scrolling text).
            } else if (firstControl.isEmpty()) {
                QCOMPARE(focused, page);
            } else {
                // The active item is read again here instead of using the one held above, because
                // the focus can still move to the first row after the page has come up.
                QTRY_COMPARE(window.activeFocusItem()->objectName(), firstControl);
                // This tells the opened page's row from the opener of the same name on the page
                // below.
                QVERIFY(page->isAncestorOf(window.activeFocusItem()));
                QVERIFY(window.activeFocusItem()->property("visualFocus").toBool());
            }
        } else {
            QTRY_VERIFY(_ui->property(shows, "opened").toBool());
        }

        if (close.startsWith(QLatin1String("click:"))) {
            // The part after the colon is the control's name: "click:eulaAcceptButton" clicks
            // eulaAcceptButton.
            _ui->click(close.section(u':', 1));
        } else if (close == QLatin1String("back")) {
            // The button is sought inside the top page only, so that a button of the same name on
            // a page below cannot be taken for it.
            QQuickItem *back = UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarLeading"));
            QVERIFY(back);
            _ui->click(back);
        } else {
            _ui->key(Qt::Key_Escape);
        }
        if (shows == QLatin1String("page"))
            QTRY_COMPARE(_ui->topPage(), pageBefore);
        else
            QTRY_VERIFY(!_ui->object(shows));
        // The very item that opened the page or sheet must have the focus, not just one with the
        // same name, so a row rebuilt in the meantime would fail here.
        QTRY_COMPARE(window.activeFocusItem(), from);
        QVERIFY(focusedIsShown());
        // Reached with the keyboard, it shows its focus ring again.
        if (open != QLatin1String("click"))
            QVERIFY(from->property("visualFocus").toBool());
    }

    // The last column is the text a user is told; the test expects it both as the action's name
    // and as its description.
    void rowsOfferTheirSheetAsAnAction_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "/library"
                                << "libraryRow0"
                                << "folderOptionsSheet"
                                << "Folder options";
        QTest::newRow("playlist") << "/library"
                                  << "libraryRow2"
                                  << "playlistOptionsSheet"
                                  << "Playlist options";
        QTest::newRow("song") << "/library/playlist/pl-all-formats"
                              << "songTile0"
                              << "songTileSheet"
                              << "Song options";
    }

    // A row whose long press opens a sheet offers that as an action named like the sheet, beside its
    // press, which stays the tap.
    void rowsOfferTheirSheetAsAnAction() {
        QFETCH(QString, location);
        QFETCH(QString, row);
        QFETCH(QString, sheet);
        QFETCH(QString, name);
        QVERIFY(startApp());
        _ui->router().go(location);
        QTRY_VERIFY(_ui->item(row));
        QQuickItem *target = _ui->item(row);
        _ui->settle(target);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target);
        QVERIFY(iface);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        // Action names are fixed identifiers that do not change with the language; the text for
        // the user is asked for separately by localizedActionName.
        const QString menu = QAccessibleActionInterface::showMenuAction();
        const QStringList names = actions->actionNames();
        QVERIFY2(names.contains(menu), qPrintable(names.join(u',')));
        QVERIFY(names.contains(QAccessibleActionInterface::pressAction()));
        // The menu action has to come in addition to the press, without a second press beside the
        // first.
        QCOMPARE(names.count(QAccessibleActionInterface::pressAction()), 1);
        QCOMPARE(actions->localizedActionName(menu), name);
        QCOMPARE(actions->localizedActionDescription(menu), name);
        // The key announced is the one that the focus case above uses to open a folder's sheet.
        QCOMPARE(actions->keyBindingsForAction(menu), QStringList{QStringLiteral("Menu")});

        actions->doAction(menu);
        QTRY_VERIFY(_ui->property(sheet, "opened").toBool());
        _ui->key(Qt::Key_Escape);
        QTRY_VERIFY(!_ui->object(sheet));
        // This case never gives the row the focus itself, yet once the sheet has closed the focus
        // must be on the row it belongs to.
        QTRY_COMPARE(_ui->view().activeFocusItem(), target);
    }

    // Rows of a picker open no sheet, and offer none.
    void pickerRowsOfferNoSheet() {
        QVERIFY(startApp());
        _ui->router().go(QStringLiteral("/folder-picker?itemId=pl-all-formats"));
        // Only the start is compared, since the location was requested with a query behind it.
        QTRY_VERIFY(_ui->topLocation().startsWith(QLatin1String("/folder-picker")));
        QTRY_VERIFY(UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryRow0")));
        // The library page has a libraryRow0 too, so the row is looked up in the top page and not
        // in the whole window.
        QQuickItem *target = UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryRow0"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target);
        QVERIFY(iface && iface->actionInterface());
        QVERIFY(
            !iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        _ui->router().go(QStringLiteral("/library"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library"));
    }

    // The program ends here while the server still runs and the folder still exists, as both last
    // until the test object is destroyed.
    void cleanupTestCase() { _ui.reset(); }
};

// The slots run in the order they are declared, so the password rows come first, before any case
// has started the shared program.
QTEST_MAIN(TestFocus)
#include "test_focus.moc"
