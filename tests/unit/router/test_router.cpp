// The route table, location parsing and the page stacks of the router.
#include "app/navigation/router.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

using orvelle::Location;
using orvelle::Router;

namespace {

// Reduces the router's page entries to their locations, so that a stack can be compared as a plain
// list of strings. An entry without a location gives an empty string and still counts in the
// comparison.
QStringList pages(const QVariantList &entries) {
    QStringList out;
    for (const QVariant &e : entries)
        out.append(e.toMap().value(QStringLiteral("location")).toString());
    return out;
}

// The list runs from the bottom of the branch's stack to the top: its root page first, the page on
// show last.
QStringList branchLocations(const Router &router, int branch) {
    return pages(router.branchPages(branch));
}

} // namespace

// The tests share no state. Parsing, matching and link building are static calls, and each test of
// the stacks makes its own Router.
class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesLocations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QVariantMap>("query");

        // The root has no segments at all, not one empty segment, and an empty text is read the
        // same way.
        QTest::newRow("root") << "/"
                              << "/" << QStringList{} << QVariantMap{};
        QTest::newRow("empty") << ""
                               << "/" << QStringList{} << QVariantMap{};
        // One slash at the end is dropped from the path, so both spellings lead to the same page.
        QTest::newRow("trailing slash") << "/library/"
                                        << "/library" << QStringList{"library"} << QVariantMap{};
        QTest::newRow("nested") << "/library/playlist/p1"
                                << "/library/playlist/p1" << QStringList{"library", "playlist", "p1"}
                                << QVariantMap{};
        // A key with nothing after its equals sign stays in the query with an empty value. The
        // route table decides what an empty value means.
        QTest::newRow("query") << "/picker/f1?songId=s1&x="
                               << "/picker/f1" << QStringList{"picker", "f1"}
                               << QVariantMap{{"songId", "s1"}, {"x", ""}};
        // The path keeps its escapes while segments and query values are decoded. Splitting has to
        // come before decoding: otherwise the %26 in c%26d would become an ampersand and cut the
        // value down to c.
        QTest::newRow("decoded") << "/library/a%20b?songId=c%26d"
                                 << "/library/a%20b" << QStringList{"library", "a b"}
                                 << QVariantMap{{"songId", "c&d"}};
        QTest::newRow("last value wins")
            << "/picker?songId=a&songId=b"
            << "/picker" << QStringList{"picker"} << QVariantMap{{"songId", "b"}};
        QTest::newRow("fragment dropped") << "/search#top"
                                          << "/search" << QStringList{"search"} << QVariantMap{};
        // Only one closing slash is removed, which leaves "/library/" and with it an empty second
        // segment. The route table relies on that segment to tell a folder link without an id from
        // the library root.
        QTest::newRow("empty inner segment") << "/library//"
                                             << "/library/" << QStringList{"library", ""} << QVariantMap{};
    }

    void parsesLocations() {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QStringList, segments);
        QFETCH(QVariantMap, query);
        const Location loc = Location::parse(text);
        QCOMPARE(loc.path, path);
        QCOMPARE(loc.segments, segments);
        // The parsed query is copied into a QVariantMap, the type of the expected column, so the
        // comparison covers keys and values but not their order.
        QVariantMap actual;
        for (auto it = loc.query.cbegin(); it != loc.query.cend(); ++it)
            actual.insert(it.key(), it.value());
        QCOMPARE(actual, query);
    }

    // Branches 0 to 3 are the tabs library, search, requests and settings. Branch -1 marks a
    // location outside the tabs: the picker pages with it are kept in windowPages(), above the tab
    // stacks.
    void routeTable_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("branch");
        QTest::addColumn<bool>("fullscreenDialog");
        QTest::addColumn<QString>("name");

        // The pages of both pickers carry this one name, and popUntilName() uses it to close a
        // whole flow at once.
        const QString picker = QStringLiteral("picker_flow");
        // The library root is the folder screen with an empty folder id, so both spellings of the
        // root expect these parameters.
        const QVariantMap root{{"folderId", ""}, {"mode", "normal"}};

        QTest::newRow("library root") << "/library"
                                      << "LibraryScreen" << root << 0 << false << "";
        QTest::newRow("library root, trailing slash") << "/library/"
                                                      << "LibraryScreen" << root << 0 << false << "";
        QTest::newRow("folder") << "/library/f1"
                                << "LibraryScreen" << QVariantMap{{"folderId", "f1"}, {"mode", "normal"}} << 0
                                << false << "";
        // With three segments, "playlist" in the middle selects the playlist route.
        QTest::newRow("playlist before folder")
            << "/library/playlist/p1"
            << "PlaylistScreen" << QVariantMap{{"playlistId", "p1"}} << 0 << false << "";
        // With only two segments, the same word is an ordinary folder id, so a folder may be
        // called "playlist".
        QTest::newRow("folder named playlist")
            << "/library/playlist"
            << "LibraryScreen" << QVariantMap{{"folderId", "playlist"}, {"mode", "normal"}} << 0 << false
            << "";
        // The empty segment left by the parser is an empty folder id. The link still belongs to
        // the library tab, but it shows InvalidLink instead of falling back to the root.
        QTest::newRow("folder without id") << "/library//"
                                           << "InvalidLink" << QVariantMap{} << 0 << false << "";
        QTest::newRow("search") << "/search"
                                << "SearchScreen" << QVariantMap{} << 1 << false << "";
        QTest::newRow("requests") << "/requests"
                                  << "RequestsScreen" << QVariantMap{} << 2 << false << "";
        QTest::newRow("settings") << "/settings"
                                  << "SettingsScreen" << QVariantMap{} << 3 << false << "";

        // Only the first page of a picker is a fullscreen dialog. Folders opened inside it, as in
        // the next row, are ordinary pages of the same flow.
        QTest::newRow("song picker") << "/picker?songId=s1"
                                     << "LibraryScreen"
                                     << QVariantMap{{"folderId", ""},
                                                    {"mode", "songPicker"},
                                                    {"songId", "s1"}}
                                     << -1 << true << picker;
        QTest::newRow("song picker folder")
            << "/picker/f2?songId=s1"
            << "LibraryScreen" << QVariantMap{{"folderId", "f2"}, {"mode", "songPicker"}, {"songId", "s1"}}
            << -1 << false << picker;
        // A picker cannot work without the song it is for, so the link leads to NoId. That page
        // carries no flow name, which matters to popUntilName().
        QTest::newRow("song picker without songId") << "/picker"
                                                    << "NoId" << QVariantMap{} << -1 << false << "";
        QTest::newRow("song picker folder without songId") << "/picker/f2"
                                                           << "NoId" << QVariantMap{} << -1 << false << "";
        // An empty songId counts as a missing one.
        QTest::newRow("song picker, empty songId") << "/picker?songId="
                                                   << "NoId" << QVariantMap{} << -1 << false << "";

        // Without isFolder, the item to be moved is taken to be a playlist.
        QTest::newRow("folder picker, playlist")
            << "/folder-picker?itemId=p1"
            << "LibraryScreen"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "p1"}, {"isFolder", false}}
            << -1 << true << picker;
        QTest::newRow("folder picker, folder")
            << "/folder-picker?itemId=f1&isFolder=true"
            << "LibraryScreen"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "f1"}, {"isFolder", true}}
            << -1 << true << picker;
        // Only the exact lower-case "true" means a folder; another spelling silently gives a
        // playlist. Code that builds these links has to write the value that way.
        QTest::newRow("folder picker, isFolder=True is a playlist")
            << "/folder-picker?itemId=f1&isFolder=True"
            << "LibraryScreen"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "f1"}, {"isFolder", false}}
            << -1 << true << picker;
        // playlistId is accepted in place of itemId and reaches the page under the name itemId, so
        // the page handles one parameter.
        QTest::newRow("folder picker, playlistId")
            << "/folder-picker?playlistId=p9"
            << "LibraryScreen"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "p9"}, {"isFolder", false}}
            << -1 << true << picker;
        // When both are given, itemId wins even though it comes second in the link.
        QTest::newRow("folder picker, itemId before playlistId")
            << "/folder-picker?playlistId=p9&itemId=p1"
            << "LibraryScreen"
            << QVariantMap{{"folderId", ""}, {"mode", "folderPicker"}, {"itemId", "p1"}, {"isFolder", false}}
            << -1 << true << picker;
        QTest::newRow("folder picker folder")
            << "/folder-picker/f3?itemId=f1&isFolder=true"
            << "LibraryScreen"
            << QVariantMap{{"folderId", "f3"}, {"mode", "folderPicker"}, {"itemId", "f1"}, {"isFolder", true}}
            << -1 << false << picker;
        // isFolder alone does not say which item is meant, so this is NoId as well.
        QTest::newRow("folder picker without id") << "/folder-picker?isFolder=true"
                                                  << "NoId" << QVariantMap{} << -1 << false << "";

        // The bare root matches no route. The Router constructor turns it into "/library" for the
        // first location, as initialLocation() checks.
        QTest::newRow("root path") << "/"
                                   << "NotFound" << QVariantMap{{"location", "/"}} << -1 << false << "";
        QTest::newRow("unknown") << "/nowhere"
                                 << "NotFound" << QVariantMap{{"location", "/nowhere"}} << -1 << false << "";
        // Three segments under the library match only when the middle one is "playlist".
        QTest::newRow("too deep") << "/library/a/b"
                                  << "NotFound" << QVariantMap{{"location", "/library/a/b"}} << -1 << false
                                  << "";
        QTest::newRow("case matters")
            << "/Library"
            << "NotFound" << QVariantMap{{"location", "/Library"}} << -1 << false << "";
        // The slash is not added for the caller, and the location is reported as it was given.
        QTest::newRow("no leading slash")
            << "library"
            << "NotFound" << QVariantMap{{"location", "library"}} << -1 << false << "";
    }

    void routeTable() {
        QFETCH(QString, location);
        QFETCH(QString, page);
        QFETCH(QVariantMap, params);
        QFETCH(int, branch);
        QFETCH(bool, fullscreenDialog);
        QFETCH(QString, name);
        const auto m = Router::match(location);
        QCOMPARE(m.page, page);
        QCOMPARE(m.params, params);
        QCOMPARE(m.branch, branch);
        QCOMPARE(m.fullscreenDialog, fullscreenDialog);
        QCOMPARE(m.name, name);
        // InvalidLink and NoId count as found: their route exists and only the id is wrong or
        // absent. Only NotFound means that no route matched.
        QCOMPARE(m.found, page != QLatin1String("NotFound"));
    }

    // Links are made from their parts: any id, whatever it holds, comes back out of the parse whole.
    void linksEncodeTheirParts_data() {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("params");

        QTest::newRow("tab root") << QStringList{"library"} << QVariantMap{} << "/library"
                                  << "LibraryScreen" << QVariantMap{{"folderId", ""}, {"mode", "normal"}};
        // The slash inside the id becomes %2F. Left as it is, it would split the id in two and
        // give four segments, which no route here takes.
        QTest::newRow("playlist with a slash and a space")
            << QStringList{"library", "playlist", "a/b c"} << QVariantMap{} << "/library/playlist/a%2Fb%20c"
            << "PlaylistScreen" << QVariantMap{{"playlistId", "a/b c"}};
        // Every sign here means something in a link: a bare & would start another parameter and a
        // bare # would cut off the rest. The plus becomes %2B, so that it cannot be read back as a
        // space.
        QTest::newRow("song id with & # % + =")
            << QStringList{"picker"} << QVariantMap{{"songId", "a&b#c%d+e=f"}}
            << "/picker?songId=a%26b%23c%25d%2Be%3Df"
            << "LibraryScreen"
            << QVariantMap{{"folderId", ""}, {"mode", "songPicker"}, {"songId", "a&b#c%d+e=f"}};
        // The item id contains text that looks like a parameter of its own; escaped, it stays part
        // of the id. QVariantMap sorts its keys, so isFolder comes before itemId in the expected
        // text.
        QTest::newRow("folder and query") << QStringList{"folder-picker", "f?1"}
                                          << QVariantMap{{"isFolder", true}, {"itemId", "x&isFolder=true"}}
                                          << "/folder-picker/f%3F1?isFolder=true&itemId=x%26isFolder%3Dtrue"
                                          << "LibraryScreen"
                                          << QVariantMap{{"folderId", "f?1"},
                                                         {"mode", "folderPicker"},
                                                         {"itemId", "x&isFolder=true"},
                                                         {"isFolder", true}};
        // The accented letter is written as its two UTF-8 bytes, C3 and A9.
        QTest::newRow("unicode") << QStringList{"library", QStringLiteral("Mus\u00e9e")} << QVariantMap{}
                                 << "/library/Mus%C3%A9e"
                                 << "LibraryScreen"
                                 << QVariantMap{{"folderId", QStringLiteral("Mus\u00e9e")},
                                                {"mode", "normal"}};
    }

    // Each row is checked in three ways: the text built from the parts, the page and parameters
    // matched from that text, and the same text built from a script object.
    void linksEncodeTheirParts() {
        QFETCH(QStringList, segments);
        QFETCH(QVariantMap, query);
        QFETCH(QString, text);
        QFETCH(QString, page);
        QFETCH(QVariantMap, params);
        QList<std::pair<QString, QString>> items;
        // toString() turns the bool into "true", the one spelling that the folder picker accepts.
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            items.append({it.key(), it.value().toString()});
        QCOMPARE(Router::linkTo(segments, items), text);
        const orvelle::RouteMatch m = Router::match(text);
        QCOMPARE(m.page, page);
        QCOMPARE(m.params, params);

        // QML's form: an object's properties in their order; undefined and null ones left out.
        QJSEngine engine;
        QJSValue object = engine.newObject();
        // Values to be skipped stand before and after the real ones, so a stray separator at
        // either end would show. In rows with an empty query nothing else is left, and the link
        // must then have no question mark.
        object.setProperty(QStringLiteral("left out"), QJSValue(QJSValue::UndefinedValue));
        // Script objects keep the order in which properties were added. Adding them in the map's
        // order gives the same text as linkTo().
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            object.setProperty(it.key(), engine.toScriptValue(it.value()));
        object.setProperty(QStringLiteral("also left out"), QJSValue(QJSValue::NullValue));
        QCOMPARE(Router::link(segments, object), text);
    }

    // Each page is made with every parameter it declares: those its route leaves out take their
    // defaults, so a page can require them all.
    void pagePropertiesFillWhatARouteLeavesOut() {
        // The match itself holds only folderId and mode for this link. songId, itemId and isFolder
        // are the ones filled in, with two empty strings and false.
        const QVariantMap library{
            {"folderId", "f1"}, {"mode", "normal"}, {"songId", ""}, {"itemId", ""}, {"isFolder", false}};
        QCOMPARE(Router::match(QStringLiteral("/library/f1")).pageProperties(), library);
        const QVariantMap picker{
            {"folderId", ""}, {"mode", "songPicker"}, {"songId", "s1"}, {"itemId", ""}, {"isFolder", false}};
        QCOMPARE(Router::match(QStringLiteral("/picker?songId=s1")).pageProperties(), picker);
        // The defaults depend on the page: PlaylistScreen gets its single parameter and none of
        // the library's.
        QCOMPARE(Router::match(QStringLiteral("/library/playlist/p1")).pageProperties(),
                 (QVariantMap{{"playlistId", "p1"}}));
        // What the page stack reads.
        Router router(QStringLiteral("/library/playlist/p1"));
        // The entry at the top of the stack is the page that was asked for, and it must carry the
        // same completed properties as the match.
        QCOMPARE(router.branchPages(0).last().toMap().value("properties").toMap(),
                 (QVariantMap{{"playlistId", "p1"}}));
    }

    void initialLocation_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("branch");
        // An empty initial location and a bare slash both open the library tab.
        QTest::newRow("none") << ""
                              << "/library" << 0;
        QTest::newRow("slash") << "/"
                               << "/library" << 0;
        QTest::newRow("given") << "/settings"
                               << "/settings" << 3;
    }

    void initialLocation() {
        QFETCH(QString, initial);
        QFETCH(QString, location);
        QFETCH(int, branch);
        // The tabs other than the starting one must have empty stacks until they are first
        // visited.
        Router router(initial);
        QCOMPARE(router.location(), location);
        QCOMPARE(router.currentBranch(), branch);
        // Only the shown branch is built.
        for (int i = 0; i < Router::BranchCount; ++i)
            QCOMPARE(router.branchPages(i).isEmpty(), i != branch);
    }

    void goBuildsTheParentChain() {
        Router router{QString()};
        router.go(QStringLiteral("/library/playlist/p1"));
        // The link names only the playlist, but going to it also puts the library root beneath, so
        // there is a page to go back to.
        QCOMPARE(branchLocations(router, 0), (QStringList{"/library", "/library/playlist/p1"}));
        router.go(QStringLiteral("/requests"));
        QCOMPARE(router.currentBranch(), 2);
        QCOMPARE(branchLocations(router, 2), QStringList{"/requests"});
        // The library branch keeps its pages while another is shown.
        QCOMPARE(branchLocations(router, 0), (QStringList{"/library", "/library/playlist/p1"}));
    }

    void tabsKeepAndResetTheirStacks() {
        Router router{QString()};
        QSignalSpy branchSpy(&router, &Router::currentBranchChanged);
        router.push(QStringLiteral("/library/f1"));
        // push() adds to the stack where go() rebuilds it: f2 lands on top of f1, and both stay.
        router.push(QStringLiteral("/library/f2"));
        QCOMPARE(router.location(), QStringLiteral("/library/f2"));

        router.goBranch(1);
        QCOMPARE(router.currentBranch(), 1);
        QCOMPARE(router.location(), QStringLiteral("/search"));
        QCOMPARE(branchLocations(router, 0), (QStringList{"/library", "/library/f1", "/library/f2"}));

        // Without the second argument, goBranch() returns to the tab as it was left, with f2 still
        // on top.
        router.goBranch(0);
        QCOMPARE(router.location(), QStringLiteral("/library/f2"));

        // Tapping the tab that is shown returns it to its root.
        router.goBranch(0, true);
        QCOMPARE(branchLocations(router, 0), QStringList{"/library"});
        // Two changes are counted, from 0 to 1 and from 1 back to 0. Resetting the tab already on
        // show changes its pages but not the current branch, so it sends no signal.
        QCOMPARE(branchSpy.count(), 2);
    }

    void popClosesTheTopmostPage() {
        Router router{QString()};
        // The root page of a tab cannot be popped, and the false result tells the caller that
        // nothing was closed.
        QVERIFY(!router.pop());
        router.push(QStringLiteral("/library/f1"));
        // The picker opens above the tabs, so it supplies the current location and is popped
        // before f1 in the library stack.
        router.push(QStringLiteral("/picker?songId=s"));
        QCOMPARE(router.location(), QStringLiteral("/picker?songId=s"));
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QStringLiteral("/library/f1"));
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QStringLiteral("/library"));
        QVERIFY(!router.pop());
    }

    void popUntilNameClosesTheWholePickerFlow() {
        Router router{QString()};
        // Starting from the search tab shows that closing the flow returns to the tab beneath it
        // and not to the library.
        router.goBranch(1);
        router.push(QStringLiteral("/picker?songId=s1"));
        router.push(QStringLiteral("/picker/a?songId=s1"));
        router.push(QStringLiteral("/picker/b?songId=s1"));
        router.push(QStringLiteral("/picker/c?songId=s1"));
        QCOMPARE(router.windowPages().size(), 4);
        QCOMPARE(router.windowPages().first().toMap().value("fullscreenDialog").toBool(), true);
        // Pages are closed from the top for as long as they carry the given name. All four do, so
        // the window stack ends up empty.
        router.popUntilName(router.pickerFlow());
        QVERIFY(router.windowPages().isEmpty());
        QCOMPARE(router.location(), QStringLiteral("/search"));
    }

    void popUntilNameStopsAtAnUnnamedPage() {
        Router router{QString()};
        router.push(QStringLiteral("/picker?songId=s1"));
        router.push(QStringLiteral("/picker/a")); // "No ID", unnamed
        router.push(QStringLiteral("/picker/b?songId=s1"));
        // The top page b carries the name and is closed. The next page a does not, so closing
        // stops there, and the named picker page beneath it stays as well.
        router.popUntilName(router.pickerFlow());
        QCOMPARE(pages(router.windowPages()), (QStringList{"/picker?songId=s1", "/picker/a"}));
    }

    void windowPagesAndTheTermsPage() {
        Router router{QString()};
        // The returned key is the handle for this page: hasPage() and removePage() find it by that
        // key, since it was opened by page name and not by a location.
        const QString terms = router.pushPage(QStringLiteral("EulaScreen"), {}, true, false);
        QVERIFY(router.hasPage(terms));
        // The back control does not close it, and navigating keeps it on top.
        QVERIFY(!router.pop());
        router.go(QStringLiteral("/folder-picker?itemId=p1"));
        const QVariantList window = router.windowPages();
        QCOMPARE(window.size(), 2);
        // The picker came second but was placed below the terms page, which has to stay last in
        // the list to remain on top.
        QCOMPARE(window.last().toMap().value("key").toString(), terms);
        QVERIFY(router.removePage(terms));
        QVERIFY(!router.hasPage(terms));
        // With the terms page removed, the picker that was waiting beneath it becomes the current
        // location.
        QCOMPARE(router.location(), QStringLiteral("/folder-picker?itemId=p1"));
        // Going to a tab location closes the pages above the shell.
        router.go(QStringLiteral("/settings"));
        QVERIFY(router.windowPages().isEmpty());
        QCOMPARE(router.currentBranch(), 3);
    }

    void pushingAnotherBranchesLocationShowsThatBranch() {
        Router router{QString()};
        router.push(QStringLiteral("/library/playlist/p1"));
        QCOMPARE(router.currentBranch(), 0);
        // The root is already there when the playlist is pushed, so it must not be added a second
        // time.
        QCOMPARE(branchLocations(router, 0), (QStringList{"/library", "/library/playlist/p1"}));
        router.push(QStringLiteral("/settings"));
        QCOMPARE(router.currentBranch(), 3);
        // The settings tab had not been built yet. Pushing its root creates the stack with that
        // one page, not two copies of it.
        QCOMPARE(branchLocations(router, 3), QStringList{"/settings"});
        router.goBranch(2);
        router.push(QStringLiteral("/library/f1"));
        QCOMPARE(router.currentBranch(), 0);
        // Coming from the requests tab, the new folder is added to the stack the library had kept,
        // so the playlist stays between the root and f1.
        QCOMPARE(branchLocations(router, 0),
                 (QStringList{"/library", "/library/playlist/p1", "/library/f1"}));
    }

    void keysAreUnique() {
        Router router{QString()};
        router.push(QStringLiteral("/library/x"));
        router.push(QStringLiteral("/library/x"));
        const QVariantList stack = router.branchPages(0);
        // The two pushes of the same location make two separate pages, which with the root gives
        // three.
        QCOMPARE(stack.size(), 3);
        QSet<QString> keys;
        for (const QVariant &e : stack)
            keys.insert(e.toMap().value("key").toString());
        // A set holds equal keys only once, so three keys for three pages means that all differ.
        // Pages at the same location can be told apart only by key.
        QCOMPARE(keys.size(), 3);
    }
};

// QJSEngine needs an application object, and this main supplies one without requiring a display.
QTEST_GUILESS_MAIN(TestRouter)
#include "test_router.moc"
