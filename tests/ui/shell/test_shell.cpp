// The tab shell, the router's pages and the terms gate, in a real window.
#include "support/ui_app.h"

#include "app/service/preferences/settings_cubit.h"

#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::UiApp;

namespace {

// Name of the page on top, or an empty string while there is none. The empty result lets the
// QTRY_COMPARE calls below keep polling during a page change instead of reading through a null
// pointer.
QString topPageName(const UiApp &ui) {
    QQuickItem *top = ui.topPage();
    return top ? top->objectName() : QString();
}

// Number of pages on one tab's own stack, read from the item that the tab's loader has built. A
// tab not shown yet has no such item and gives 0, so 0 means "not built" while 1 means "at its
// root".
int branchDepth(const UiApp &ui, int branch) {
    auto *loader = qobject_cast<QQuickItem *>(ui.object(QStringLiteral("branch%1").arg(branch)));
    auto *stack = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    return stack ? stack->property("depth").toInt() : 0;
}

} // namespace

// Qt Test runs the slots in the order they stand here, except that initTestCase comes first and
// cleanupTestCase last wherever they are declared. The two terms tests and the Find key test each
// build their own UiApp on a folder of their own, because they need a fresh state. The others
// share _ui, which tabsKeepAndResetTheirStacks starts, so routesShowTheirPages and
// pickerPagesCloseTogether depend on that test having run before them.
class TestShell : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Built but not started in initTestCase, started by the first test that uses it, and released
    // in cleanupTestCase while _dir still exists.
    std::unique_ptr<UiApp> _ui;

private Q_SLOTS:
    // The folder is deliberately not passed to UiApp::prepare(), which would store the terms as
    // accepted; an untouched folder is what makes this a first run.
    void firstRunShowsTheTermsOverTheTabBar() {
        UiApp ui(_dir.filePath(QStringLiteral("first-run")));
        QVERIFY(ui.start());
        // The tab shell is laid out first; the terms come right after the first frame.
        QCOMPARE(ui.router().currentBranch(), 0);
        // One page is the branch's root alone: showing the terms must not add to the Library tab's
        // own stack.
        QCOMPARE(ui.router().branchPages(0).size(), 1);
        // Polled, since start() may return before the first frame has brought the terms up.
        QTRY_COMPARE(topPageName(ui), QStringLiteral("eulaScreen"));
        QTRY_VERIFY(!ui.item(QStringLiteral("navBar")));
        ui.screenshot(QStringLiteral("terms.png"));

        // The back control does not close it.
        ui.key(Qt::Key_Escape);
        // Both keys count as the back control, so both are tried before the page is checked.
        ui.key(Qt::Key_Back);
        QCOMPARE(topPageName(ui), QStringLiteral("eulaScreen"));

        ui.click(QStringLiteral("eulaAcceptButton"));
        // Accepting uncovers the tab shell that was built beneath the terms. The page, the bar and
        // the stored answer may each follow the click a little later, so each is waited for.
        QTRY_COMPARE(topPageName(ui), QStringLiteral("libraryScreen"));
        QTRY_VERIFY(ui.item(QStringLiteral("navBar")));
        QTRY_VERIFY(ui.app().settingsCubit().hasAcceptedEula());
        ui.screenshot(QStringLiteral("library.png"));
    }

    // Two runs on one folder: the second can know of the acceptance only through what the first
    // left on disk.
    void acceptingPersistsAcrossARestart() {
        const QString folder = _dir.filePath(QStringLiteral("restart"));
        {
            // The inner scope destroys the first program before the second opens the same folder,
            // as a real restart would.
            UiApp ui(folder);
            QVERIFY(ui.start());
            QTRY_COMPARE(topPageName(ui), QStringLiteral("eulaScreen"));
            ui.click(QStringLiteral("eulaAcceptButton"));
            // Without this wait the scope could end, and the program with it, before the click had
            // been turned into an accepted setting.
            QTRY_VERIFY(ui.app().settingsCubit().hasAcceptedEula());
        }
        UiApp ui(folder);
        QVERIFY(ui.start());
        // The terms come up after the first frame, so a check made at once would find the library
        // on top even if they were about to appear. Three frames give them the time to show before
        // the test says that they did not.
        ui.waitFrames(3);
        QCOMPARE(topPageName(ui), QStringLiteral("libraryScreen"));
        // The top page alone would not prove that nothing lies over the shell; an empty list of
        // window pages does.
        QVERIFY(ui.router().windowPages().isEmpty());
    }

    void initTestCase() {
        // One started application for the tests below, its terms accepted beforehand.
        const QString folder = _dir.filePath(QStringLiteral("shell"));
        // The folder is filled before the UiApp that reads it is built.
        UiApp::prepare(folder);
        _ui = std::make_unique<UiApp>(folder);
    }

    // Follows the Library stack through the tab changes: root, folder and playlist make a depth of
    // 3, which survives visits to Search and Requests, and drops to 1 when the Library tab is
    // clicked while it is already shown.
    void tabsKeepAndResetTheirStacks() {
        QVERIFY(_ui->start());
        UiApp &ui = *_ui;
        QTRY_COMPARE(topPageName(ui), QStringLiteral("libraryScreen"));
        ui.router().push(QStringLiteral("/library/f1"));
        ui.router().push(QStringLiteral("/library/playlist/p1"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("playlistScreen"));
        QCOMPARE(branchDepth(ui, 0), 3);
        // Branches are built when first shown.
        QVERIFY(!ui.object(QStringLiteral("branch1"))->property("item").value<QObject *>());

        ui.click(QStringLiteral("navDestination1"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("searchScreen"));
        QCOMPARE(ui.router().currentBranch(), 1);
        ui.screenshot(QStringLiteral("search.png"));

        ui.click(QStringLiteral("navDestination2"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("requestsScreen"));
        ui.screenshot(QStringLiteral("requests.png"));

        // Back on Library: the pages pushed there are still there.
        ui.click(QStringLiteral("navDestination0"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("playlistScreen"));
        // The depth is checked besides the page name, because a playlist page rebuilt on an
        // otherwise empty stack would have the same name.
        QCOMPARE(branchDepth(ui, 0), 3);
        ui.screenshot(QStringLiteral("playlist.png"));

        // Tapping the tab that is shown takes it back to its root.
        ui.click(QStringLiteral("navDestination0"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("libraryScreen"));
        QTRY_COMPARE(branchDepth(ui, 0), 1);
        QCOMPARE(ui.router().location(), QStringLiteral("/library"));

        // The keyboard reaches the tabs, and the focused one is marked.
        ui.click(QStringLiteral("navDestination3"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("settingsScreen"));
        // The keyboard reaches the tabs (a click does not focus them), the focused one is marked,
        // and Space selects it.
        QQuickItem *requestTab = ui.item(QStringLiteral("navDestination2"));
        // The number of Tab presses is bounded so that a broken focus chain ends in the failed
        // check below and not in an endless loop.
        for (int i = 0; i < 40 && !requestTab->hasActiveFocus(); ++i)
            ui.key(Qt::Key_Tab);
        QVERIFY(requestTab->hasActiveFocus());
        // Qt Quick Controls sets visualFocus only for focus gained by keyboard, so this checks the
        // visible mark and not just where key presses go.
        QVERIFY(requestTab->property("visualFocus").toBool());
        ui.screenshot(QStringLiteral("tab-focus.png"));
        ui.key(Qt::Key_Space);
        QTRY_COMPARE(topPageName(ui), QStringLiteral("requestsScreen"));
    }

    // Each row is one location with the page it must open. An empty title means that the title is
    // not checked, and coversTabBar tells a page over the whole window from one inside a tab.
    void routesShowTheirPages_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("coversTabBar");

        QTest::newRow("library") << "/library"
                                 << "libraryScreen"
                                 << "Library" << QVariantMap{{"folderId", ""}, {"mode", "normal"}} << false;
        QTest::newRow("folder") << "/library/f1"
                                << "libraryScreen"
                                << "Folder" << QVariantMap{{"folderId", "f1"}, {"mode", "normal"}} << false;
        QTest::newRow("playlist") << "/library/playlist/p1"
                                  << "playlistScreen"
                                  << "Playlist" << QVariantMap{{"playlistId", "p1"}} << false;
        // The second slash leaves the folder id empty. The link is refused inside the tab, so the
        // tab bar stays.
        QTest::newRow("folder without id") << "/library//"
                                           << "invalidLinkPage"
                                           << "" << QVariantMap{} << false;
        QTest::newRow("search") << "/search"
                                << "searchScreen"
                                << "Search" << QVariantMap{} << false;
        QTest::newRow("requests") << "/requests"
                                  << "requestsScreen"
                                  << "Request" << QVariantMap{} << false;
        QTest::newRow("settings") << "/settings"
                                  << "settingsScreen"
                                  << "Settings" << QVariantMap{} << false;
        QTest::newRow("song picker") << "/picker?songId=s1"
                                     << "libraryScreen"
                                     << "Select Playlist"
                                     << QVariantMap{{"folderId", ""},
                                                    {"mode", "songPicker"},
                                                    {"songId", "s1"}}
                                     << true;
        QTest::newRow("song picker folder")
            << "/picker/f2?songId=s1"
            << "libraryScreen"
            << "Select Playlist" << QVariantMap{{"folderId", "f2"}, {"mode", "songPicker"}, {"songId", "s1"}}
            << true;
        // A picker cannot work without its song, so it shows an error page, still over the whole
        // window like the picker itself.
        QTest::newRow("song picker without songId") << "/picker"
                                                    << "noIdPage"
                                                    << "" << QVariantMap{} << true;
        // The query's playlistId arrives as itemId with isFolder false, so the page handles both
        // kinds of item through the same two properties.
        QTest::newRow("folder picker, playlistId")
            << "/folder-picker?playlistId=p9"
            << "libraryScreen"
            << "Select Folder"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "p9"}, {"isFolder", false}}
            << true;
        // Only the exact lower-case "true" counts: "True" here gives false, while "true" in the
        // next row gives true.
        QTest::newRow("folder picker, isFolder=True") << "/folder-picker/f3?itemId=f1&isFolder=True"
                                                      << "libraryScreen"
                                                      << "Select Folder"
                                                      << QVariantMap{{"folderId", "f3"},
                                                                     {"mode", "folderPicker"},
                                                                     {"itemId", "f1"},
                                                                     {"isFolder", false}}
                                                      << true;
        QTest::newRow("folder picker, folder")
            << "/folder-picker?itemId=f1&isFolder=true"
            << "libraryScreen"
            << "Select Folder"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "f1"}, {"isFolder", true}}
            << true;
        // The page receives the whole location, query included, so that it can show what was asked
        // for.
        QTest::newRow("unknown") << "/nowhere?x=1"
                                 << "notFoundPage"
                                 << "Page not found" << QVariantMap{{"location", "/nowhere?x=1"}} << true;
    }

    void routesShowTheirPages() {
        QFETCH(QString, location);
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(QVariantMap, params);
        QFETCH(bool, coversTabBar);
        UiApp &ui = *_ui;
        // Puts every row on the same start, with the tab bar showing, whatever page the row before
        // left open.
        ui.router().go(QStringLiteral("/settings"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("settingsScreen"));

        ui.router().push(location);
        // Waits for the location and not the page name, because many rows share libraryScreen and
        // the settings row opens the very page it starts from.
        QTRY_COMPARE(ui.topLocation(), location);
        QCOMPARE(topPageName(ui), page);
        // Checks both directions: the bar must be gone under a window page and must still be there
        // for a page inside a tab.
        QTRY_COMPARE(ui.item(QStringLiteral("navBar")) == nullptr, coversTabBar);
        QQuickItem *shown = ui.topPage();
        // Each parameter reaches the page as its own typed property.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            QCOMPARE(shown->property(qPrintable(it.key())), it.value());
        if (!title.isEmpty())
            QCOMPARE(UiApp::itemIn(shown, QStringLiteral("appBarTitle"))->property("text").toString(), title);
        if (page == QLatin1String("noIdPage"))
            QCOMPARE(UiApp::itemIn(shown, QStringLiteral("pageMessage"))->property("text").toString(),
                     QStringLiteral("No ID"));
        if (page == QLatin1String("invalidLinkPage"))
            QCOMPARE(UiApp::itemIn(shown, QStringLiteral("pageMessage"))->property("text").toString(),
                     QStringLiteral("Invalid link."));
        // Makes a file name of the row's name: "folder picker, isFolder=True" becomes
        // "folder-picker-isfoldertrue". New row names must stay distinct after this, or one
        // picture would replace another.
        const QString shot = QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QLatin1Char(' '), QLatin1Char('-'))
                                 .remove(QLatin1Char(','))
                                 .remove(QLatin1Char('='))
                                 .toLower();
        if (coversTabBar || page == QLatin1String("invalidLinkPage"))
            ui.screenshot(QStringLiteral("route-%1.png").arg(shot));
        // Pages inside a tab are left open here; the next row's go() leads away from them.
        if (coversTabBar) {
            // The back control closes a window page again.
            ui.key(Qt::Key_Escape);
            QTRY_COMPARE(topPageName(ui), QStringLiteral("settingsScreen"));
        }
    }

    void pickerPagesCloseTogether() {
        UiApp &ui = *_ui;
        ui.router().go(QStringLiteral("/search"));
        ui.router().push(QStringLiteral("/picker?songId=s1"));
        ui.router().push(QStringLiteral("/picker/a?songId=s1"));
        ui.router().push(QStringLiteral("/picker/b?songId=s1"));
        ui.router().push(QStringLiteral("/picker/c?songId=s1"));
        // Five is the tab shell at the bottom plus the four picker pages.
        QTRY_COMPARE(ui.item(QStringLiteral("windowStack"))->property("depth").toInt(), 5);
        // A pushed picker page goes back; the first, a full-screen dialog, closes.
        QCOMPARE(ui.item(QStringLiteral("appBarLeading")) != nullptr, true);
        // Closes the whole flow in one call, whatever its depth: from 5 back to 1, with the Search
        // tab as it was before the first picker.
        ui.router().popUntilName(QStringLiteral("picker_flow"));
        QTRY_COMPARE(topPageName(ui), QStringLiteral("searchScreen"));
        QTRY_COMPARE(ui.item(QStringLiteral("windowStack"))->property("depth").toInt(), 1);
    }

    // The Find key reaches the search field from another tab, also before the search tab was
    // ever shown (its page does not exist until then).
    void findKeyOpensSearch() {
        // A program of its own, because the shared one has already shown the search tab and so has
        // its page built.
        const QString folder = _dir.filePath(QStringLiteral("find"));
        UiApp::prepare(folder);
        UiApp ui(folder);
        QVERIFY(ui.start());
        QTRY_COMPARE(topPageName(ui), QStringLiteral("libraryScreen"));
        QVERIFY(!ui.item(QStringLiteral("searchField")));
        // Sent to the window and not to an item, so the shortcut has to work without the search
        // field being there to receive it.
        QTest::keySequence(&ui.view(), QKeySequence::Find);
        QTRY_COMPARE(ui.router().currentBranch(), 1);
        // The field is looked up before its focus is read, since it is null until the page is
        // built, and the page may come later than the branch change.
        QTRY_VERIFY(ui.item(QStringLiteral("searchField")) &&
                    ui.item(QStringLiteral("searchField"))->hasActiveFocus());
    }

    void cleanupTestCase() { _ui.reset(); }
};

// Supplies main() with the application object. The class has Q_OBJECT in a .cpp file, so its moc
// output must be included below.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
