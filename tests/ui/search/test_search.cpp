// The search screen against the reference server, in a real window: its states, the found rows
// with their covers, the way to the requests tab, the picker route and the desktop keys.
#include "support/ui_app.h"

#include "app/navigation/router.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/preferences/settings_cubit.h"
#include "app/theme.h"
#include "platform/http/http_client.h"
#include "reference_server_process.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::UiApp;

namespace {

// A null item gives "<missing>" instead of a crash, so a comparison against an item that is not
// there fails with a readable value.
QString text(QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// These are positions in the navigation: showSearch() builds the object name "navDestination1"
// from the number, and the router reports the same number as its current branch.
constexpr int searchTab = 1;
constexpr int requestsTab = 2;

// A song id with every character that means something in a link, and "%41", which a link that
// decodes twice or not at all would turn into "A" or leave as "%2541".
const QString oddSongId = QStringLiteral("song&x=1#%41 +b/c");

// The generated test library with one more song, with that id, on an album and by an artist of
// its own, so no other query of these tests finds it.
ReferenceServer::Options seedWithAnOddId(const QTemporaryDir &dir) {
    // If the fixture cannot be opened, seed stays an empty object and the file written below holds
    // nothing but the odd album and its song.
    QFile in(ReferenceServer::fixturesDir() + QStringLiteral("/seed_test.json"));
    QJsonObject seed;
    if (in.open(QIODevice::ReadOnly))
        seed = QJsonDocument::fromJson(in.readAll()).object();
    // toArray() returns a copy, so the grown array has to be inserted back under the same key;
    // appending alone would leave seed unchanged. The songs below follow the same pattern.
    QJsonArray albums = seed.value(QStringLiteral("albums")).toArray();
    albums.append(QJsonObject{{"id", "album-odd"},
                              {"title", "Odd Marks"},
                              {"artist", QJsonObject{{"id", "artist-odd"}, {"name", "Odd Ones"}}}});
    seed.insert(QStringLiteral("albums"), albums);
    QJsonArray songs = seed.value(QStringLiteral("songs")).toArray();
    songs.append(QJsonObject{{"id", oddSongId}, {"title", "Percent Sign"}, {"album", "album-odd"}});
    seed.insert(QStringLiteral("songs"), songs);
    ReferenceServer::Options options;
    // The new seed goes into the temporary directory while the media still comes from the
    // fixtures, so the shared fixture file is never written to.
    options.seedFile = dir.filePath(QStringLiteral("seed.json"));
    options.mediaDir = ReferenceServer::fixturesDir();
    QFile out(options.seedFile);
    // out is closed and flushed when this function returns. That happens while the server object
    // is being constructed, so the file is complete before initTestCase() calls start().
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(seed).toJson());
    return options;
}

} // namespace

// All tests share one server, one logged-in window and one search state, and Qt Test runs the
// slots in the order they are declared. Several tests build on what an earlier one left: the first
// needs a search nobody has used, keyboardFocusRings() needs the rows of "blue", and keys() needs
// text in the field. Moving or removing a slot can therefore break a later one.
class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Members are initialised in declaration order, so _dir must stay above _server, whose options
    // write a file into it. Destruction runs backwards: the window goes first, then the server,
    // then the directory.
    ReferenceServer _server{seedWithAnOddId(_dir)};
    std::unique_ptr<UiApp> _ui;
    QString _token;

    // This and the lookups below dereference _ui, so they work only once initTestCase() has made
    // it.
    [[nodiscard]] SearchCubit &search() const { return _ui->app().searchCubit(); }
    // The item is looked up anew on each call and never cached, because it disappears when another
    // tab is shown. Null means it is not there, and tests use that as a check.
    [[nodiscard]] QQuickItem *field() const { return _ui->item(QStringLiteral("searchField")); }
    [[nodiscard]] QQuickItem *list() const { return _ui->item(QStringLiteral("searchResults")); }

    // The songs the server itself answers for the query, as {id, title, artist, albumId}.
    [[nodiscard]] QList<QStringList> serverAnswer(const QString &query) {
        // Full encoding keeps a query such as "blue hour" intact in the URL.
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("q"), query);
        // This is a request of the test's own, past the client. It lands in the same request log
        // and on the same path as the client's searches, so tests call it before they inject a
        // fault for that path or reset the log.
        const auto reply = _server.request(
            "GET", QStringLiteral("/api/songs/search?") + q.toString(QUrl::FullyEncoded), {}, _token);
        QList<QStringList> out;
        for (const QJsonValue &v : reply.json().array()) {
            const QJsonObject song = v.toObject();
            const QJsonObject album = song.value(QStringLiteral("Album")).toObject();
            // Callers index into this by position: [0] is the id, [1] the title, [2] the artist's
            // name and [3] the album id. A missing key becomes an empty string, which then shows
            // up as a mismatch in the comparison.
            out.append(
                {song.value(QStringLiteral("ID")).toString(), song.value(QStringLiteral("Title")).toString(),
                 album.value(QStringLiteral("Artist")).toObject().value(QStringLiteral("Name")).toString(),
                 album.value(QStringLiteral("ID")).toString()});
        }
        return out;
    }

    // Replaces the field's text the way a person would: select all, then type.
    void typeQuery(const QString &query) {
        // QVERIFY returns from the enclosing function when it fails, which is why the helpers that
        // use it return void and hand nothing back.
        QVERIFY(field());
        field()->forceActiveFocus();
        // The method belongs to the QML text field, so it is called by name. With everything
        // selected, the first typed character replaces the old text.
        QMetaObject::invokeMethod(field(), "selectAll");
        // Typing an empty string would press no key and leave the old text standing, so the
        // selection is deleted with Backspace instead.
        if (query.isEmpty())
            _ui->key(Qt::Key_Backspace);
        else
            _ui->type(query);
    }

    // Null for a row that has no item at the moment. A long list makes items just for the rows
    // near the view, which manyResultsListLazily() counts through this.
    [[nodiscard]] QQuickItem *row(int index) const {
        return _ui->item(QStringLiteral("searchResult%1").arg(index));
    }

    // An absent list counts as zero rows and gives an empty result. It reads each title from the
    // row's item, so it suits short lists whose rows all exist.
    [[nodiscard]] QStringList shownTitles() const {
        QStringList out;
        const int count = list() ? list()->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i)
            out.append(text(UiApp::itemIn(row(i), QStringLiteral("songTitle"))));
        return out;
    }

    // The ids of a playlist's songs, as the server holds them.
    [[nodiscard]] QStringList songsOf(const QString &playlistId) {
        // The user id comes from the client and the token from the test's own login. Both belong
        // to the same test user, so the token may read that user's folders.
        const QString userId = _ui->app().authCubit().userId();
        const QJsonObject tree =
            _server.request("GET", QStringLiteral("/api/users/%1/folders").arg(userId), {}, _token)
                .json()
                .object();
        QStringList ids;
        // Just the playlists at the top level of the answer are searched. An unknown id gives the
        // same empty list as a playlist without songs.
        for (const QJsonValue &p : tree[QStringLiteral("Playlists")].toArray())
            if (p[QStringLiteral("ID")].toString() == playlistId)
                for (const QJsonValue &song : p[QStringLiteral("Songs")].toArray())
                    ids.append(song[QStringLiteral("ID")].toString());
        return ids;
    }

    // Taps the picker's row with that title once the picker has come to rest.
    void pickInThePicker(const QString &title) {
        QQuickItem *target = nullptr;
        // The lambda runs again on each retry until the row turns up, so the picker may still be
        // loading its rows when this is called. target lives outside it to carry the result to the
        // click.
        QTRY_VERIFY([&] {
            for (int i = 0; i < 50 && !target; ++i) {
                QQuickItem *r = _ui->item(QStringLiteral("libraryRow%1").arg(i));
                // Rows are numbered from 0 without gaps, so the first missing one ends the scan.
                // At most 50 rows are looked at.
                if (!r)
                    break;
                if (text(UiApp::itemIn(r, QStringLiteral("rowTitle"))) == title)
                    target = r;
            }
            return target != nullptr;
        }());
        // While the stack is busy the page is still moving, and a click aimed at the row's present
        // position could miss it. Hence the wait between finding the row and clicking it.
        auto *windowStack = _ui->item(QStringLiteral("windowStack"));
        QTRY_VERIFY(!windowStack->property("busy").toBool());
        _ui->click(target);
    }

    // Works from any tab, the search tab included. It does not touch the query: the text and
    // results of the previous test are still there afterwards.
    void showSearch() {
        _ui->click(QStringLiteral("navDestination%1").arg(searchTab));
        QTRY_VERIFY(_ui->item(QStringLiteral("searchScreen")));
        QTRY_COMPARE(_ui->router().currentBranch(), searchTab);
    }

private Q_SLOTS:
    void initTestCase() {
        // Names and roles are exposed only while accessibility is on, read when controls are made.
        QAccessible::setActive(true);
        // The server has to be running before its base URL is handed to the client and before
        // anyone can log in.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        // This session is for the test's direct requests. The window logs in separately below,
        // through its own login.
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());
        const QString folder = _dir.filePath(QStringLiteral("search"));
        // The folder is prepared with the server's address before the app is constructed on that
        // same folder.
        UiApp::prepare(folder, _server.baseUrl());
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start());
        QVERIFY(_ui->logIn(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
    }

    // Runs before each test function and each data row. A fault without "times", or one a failed
    // test never used up, would otherwise answer the next test's search.
    void init() { _server.clearFaults(); }

    // Has to run first: it expects SearchInitial and an empty field, which hold only as long as
    // nothing has been typed. Focus is waited for and not requested, since showing the tab is what
    // must give it.
    void shownTabFocusesTheEmptyField() {
        showSearch();
        QTRY_VERIFY(field()->hasActiveFocus());
        QCOMPARE(search().kindName(), QStringLiteral("SearchInitial"));
        QCOMPARE(text(_ui->item(QStringLiteral("searchStartText"))),
                 QStringLiteral("Start typing to search"));
        QCOMPARE(field()->property("placeholderText").toString(), QStringLiteral("Search songs, artists..."));
        QCOMPARE(text(_ui->item(QStringLiteral("appBarTitle"))), QStringLiteral("Search"));
        // In the initial state the list does not exist at all; it is not merely empty.
        QVERIFY(!list());
        _ui->screenshot(QStringLiteral("search-start.png"));
    }

    void rowsInServerOrderWithCovers_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("rows");
        // The same set serves all data rows. Each found song's album id is looked up in it to
        // decide which cover to expect, so one query may mix songs with and without a cover.
        QTest::addColumn<QStringList>("covered"); // albums whose cover the server has
        const QStringList withCovers{QStringLiteral("album-blue"), QStringLiteral("album-green"),
                                     QStringLiteral("album-violet"), QStringLiteral("album-ünïcøde")};
        QTest::newRow("JPEG covers") << "blue" << 3 << withCovers;
        QTest::newRow("PNG covers") << "green" << 3 << withCovers;
        QTest::newRow("WebP cover, upper-case query") << "CAPITAL" << 1 << withCovers;
        QTest::newRow("no cover on the server") << "shelf" << 6 << withCovers;
        QTest::newRow("blank inside") << "blue hour" << 3 << withCovers;
    }

    void rowsInServerOrderWithCovers() {
        QFETCH(QString, query);
        QFETCH(int, rows);
        QFETCH(QStringList, covered);
        showSearch();
        // Asked before the fault goes in. The fault works once, and this request on the same path
        // could use it up, leaving the client's search without its delay.
        const QList<QStringList> expected = serverAnswer(query);
        QCOMPARE(expected.size(), rows);

        // The answer waits, so the spinner can be seen; it shows from the first key on.
        _server.injectFault(QJsonObject{{"path", "/api/songs/search"}, {"delayMs", 1500}, {"times", 1}});
        typeQuery(query);
        // Compared without a retry on purpose: typing must switch the state at once, before the
        // debounce has run out and before any request is answered.
        QCOMPARE(search().kindName(), QStringLiteral("SearchLoading"));
        QVERIFY(_ui->item(QStringLiteral("searchLoading")));
        QVERIFY(!_ui->item(QStringLiteral("searchStart")));
        if (QTest::currentDataTag() == QByteArray("JPEG covers"))
            _ui->screenshot(QStringLiteral("search-loading.png"));

        // The usual five seconds would have to cover the debounce, the injected 1.5 seconds and
        // the search itself, so this wait gets ten.
        QTRY_COMPARE_WITH_TIMEOUT(search().kindName(), QStringLiteral("SearchLoaded"), 10000);
        QTRY_VERIFY(list());
        QTRY_COMPARE(list()->property("count").toInt(), rows);
        QVERIFY(!_ui->item(QStringLiteral("searchLoading")));
        for (int i = 0; i < rows; ++i) {
            QTRY_VERIFY(row(i));
            // Comparing position by position checks the order as well as the content: row i must
            // be the server's answer i.
            QCOMPARE(text(UiApp::itemIn(row(i), QStringLiteral("songTitle"))), expected[i][1]);
            QCOMPARE(text(UiApp::itemIn(row(i), QStringLiteral("songSubtitle"))), expected[i][2]);
            // The cover file once it is on disk, the default cover otherwise.
            QQuickItem *cover = UiApp::itemIn(row(i), QStringLiteral("songCoverImage"));
            QVERIFY(cover);
            if (covered.contains(expected[i][3])) {
                // The row appears before its cover has been fetched, so the source starts as
                // something else and is polled until it becomes a local file.
                QTRY_VERIFY2(cover->property("source").toUrl().isLocalFile(), qPrintable(expected[i][1]));
            } else {
                // The default cover may be there from the start, so polling for it would succeed
                // at once and prove nothing. Some frames pass first, giving a wrong change the
                // time to show.
                _ui->waitFrames();
                QCOMPARE(cover->property("source").toUrl(),
                         QUrl(QStringLiteral("qrc:/Orvelle/assets/default-cover.png")));
            }
            // Decoded off the UI thread, so it lands a little later.
            QTRY_VERIFY(cover->property("loaded").toBool());
            QCOMPARE(cover->property("radius").toReal(), 8.0);
        }
        QCOMPARE(text(field()), query);
        // The tag becomes part of the file name: "WebP cover, upper-case query" turns into
        // "search-results-WebP-cover-upper-case-query.png".
        _ui->screenshot(
            QStringLiteral("search-results-%1.png")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').replace(',', "")));
    }

    // What a screen reader meets: the named field, each row with its artist, each add button, and
    // the add button's action.
    void screenReaders() {
        showSearch();
        typeQuery(QStringLiteral("blue"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        const QList<QStringList> expected = serverAnswer(QStringLiteral("blue"));

        QAccessibleInterface *f = QAccessible::queryAccessibleInterface(field());
        QCOMPARE(f->role(), QAccessible::EditableText);
        QCOMPARE(f->text(QAccessible::Name), QStringLiteral("Search songs, artists..."));
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *r = QAccessible::queryAccessibleInterface(row(i));
            QCOMPARE(r->role(), QAccessible::ListItem);
            QCOMPARE(r->text(QAccessible::Name), expected[i][1]);
            QCOMPARE(r->text(QAccessible::Description), expected[i][2]);
            QAccessibleInterface *add =
                QAccessible::queryAccessibleInterface(UiApp::itemIn(row(i), QStringLiteral("songAddButton")));
            QCOMPARE(add->role(), QAccessible::Button);
            QCOMPARE(add->text(QAccessible::Name),
                     QStringLiteral("Add “%1” to a playlist").arg(expected[i][1]));
        }
        QAccessibleInterface *add =
            QAccessible::queryAccessibleInterface(UiApp::itemIn(row(0), QStringLiteral("songAddButton")));
        QVERIFY(add->actionInterface());
        // The press goes through the accessibility interface, without mouse or keyboard, as a
        // screen reader would trigger it.
        add->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Joining the id on directly is right just for ids that a link leaves as they are. The id
        // that needs encoding has its own test, addWithAnIdThatALinkMustEncode().
        QTRY_COMPARE(_ui->router().location(), QStringLiteral("/picker?songId=") + expected[0][0]);
        // The picker is closed again so that the next test starts with no page over the search.
        QVERIFY(_ui->router().pop());
        QTRY_VERIFY(_ui->router().windowPages().isEmpty());
    }

    // The keyboard walks field, its clear button, rows and add buttons; each focus ring is drawn
    // whole.
    void keyboardFocusRings() {
        // Nothing is typed here. The clear button and the rows exist because screenReaders() left
        // "blue" in the field with its three results.
        showSearch();
        QTRY_VERIFY(field()->hasActiveFocus());
        const QStringList wanted{QStringLiteral("searchClearButton"), QStringLiteral("searchResult0"),
                                 QStringLiteral("songAddButton"), QStringLiteral("searchResult1")};
        QStringList seen;
        // Each pass presses Tab once and records one name, so four passes fill seen. It is
        // compared only after the loop, so a wrong stop is reported together with the whole path
        // walked.
        for (int i = 0; i < 6 && seen.size() < wanted.size(); ++i) {
            _ui->key(Qt::Key_Tab);
            _ui->waitFrames(1);
            QQuickItem *focused = _ui->view().activeFocusItem();
            QVERIFY(focused);
            seen.append(focused->objectName());
            QQuickItem *ring = UiApp::itemIn(focused, QStringLiteral("focusRing"));
            QVERIFY2(ring, qPrintable(focused->objectName()));
            // Walks from the ring up to the window's root. Each ancestor that clips would cut off
            // whatever lies outside it, so the ring's rectangle is mapped into that ancestor and
            // must fit inside. A ring starting 2 pixels left of a clipping list maps to x = -2 and
            // fails.
            for (QQuickItem *a = ring->parentItem(); a; a = a->parentItem()) {
                if (!a->clip())
                    continue;
                const QRectF box = ring->mapRectToItem(a, QRectF(0, 0, ring->width(), ring->height()));
                QVERIFY2(QRectF(0, 0, a->width(), a->height()).contains(box),
                         qPrintable(focused->objectName()));
            }
            // The third stop is the add button of the first row, so the picture shows its ring.
            if (seen.size() == 3)
                _ui->screenshot(QStringLiteral("search-focus.png"));
        }
        QCOMPARE(seen, wanted);
        // Enter on a focused row does nothing.
        _ui->key(Qt::Key_Return);
        _ui->waitFrames();
        QVERIFY(_ui->router().windowPages().isEmpty());
    }

    void rowTapDoesNothingAddPushesThePicker() {
        showSearch();
        typeQuery(QStringLiteral("blue"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        const QStringList before = shownTitles();
        const QList<QStringList> expected = serverAnswer(QStringLiteral("blue"));

        _ui->click(UiApp::itemIn(row(0), QStringLiteral("songTitle")));
        // That nothing happens cannot be polled for, so some frames pass before the unchanged
        // location is checked.
        _ui->waitFrames();
        QCOMPARE(_ui->router().location(), QStringLiteral("/search"));
        QVERIFY(_ui->router().windowPages().isEmpty());

        // The library's song picker opens for this song; closing it leaves everything as it was.
        _ui->click(UiApp::itemIn(row(1), QStringLiteral("songAddButton")));
        QTRY_COMPARE(_ui->router().location(), QStringLiteral("/picker?songId=") + expected[1][0]);
        QCOMPARE(_ui->router().windowPages().size(), 1);
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryScreen")));
        QVERIFY(_ui->router().pop());
        QTRY_VERIFY(_ui->router().windowPages().isEmpty());
        // Focus is back in the field although the tap was on a row's add button, so the user can
        // go on typing right after closing the picker.
        QTRY_VERIFY(field()->hasActiveFocus());
        QCOMPARE(text(field()), QStringLiteral("blue"));
        QCOMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QCOMPARE(shownTitles(), before);

        // Enter on a focused add button is a tap too.
        QQuickItem *add = UiApp::itemIn(row(2), QStringLiteral("songAddButton"));
        // The focus reason is that of the Tab key, so the button behaves as if it had been reached
        // from the keyboard.
        add->forceActiveFocus(Qt::TabFocusReason);
        _ui->key(Qt::Key_Return);
        QTRY_COMPARE(_ui->router().location(), QStringLiteral("/picker?songId=") + expected[2][0]);
        QVERIFY(_ui->router().pop());
        QTRY_VERIFY(_ui->router().windowPages().isEmpty());
    }

    // The add button runs the library's song picker to its end: the song lands on the chosen
    // playlist on the server, and the search comes back as it was.
    void addRunsThePickerToTheEnd() {
        showSearch();
        typeQuery(QStringLiteral("blue"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        const QStringList before = shownTitles();
        const QString songId = serverAnswer(QStringLiteral("blue"))[0][0];
        // A lambda, so that the polling at the end of the test asks the server again on each retry
        // instead of comparing one old answer.
        const auto songsOfEmptyPlaylist = [this] { return songsOf(QStringLiteral("pl-empty")); };
        // Holds only while no earlier test has added to this playlist.
        // addWithAnIdThatALinkMustEncode() adds to it as well and therefore has to stay below.
        QCOMPARE(songsOfEmptyPlaylist(), QStringList());

        _ui->click(UiApp::itemIn(row(0), QStringLiteral("songAddButton")));
        QTRY_COMPARE(_ui->router().location(), QStringLiteral("/picker?songId=") + songId);
        pickInThePicker(QStringLiteral("Empty Playlist"));

        QTRY_VERIFY(_ui->router().windowPages().isEmpty());
        QCOMPARE(_ui->router().location(), QStringLiteral("/search"));
        QCOMPARE(text(field()), QStringLiteral("blue"));
        QCOMPARE(shownTitles(), before);
        QTRY_COMPARE(songsOfEmptyPlaylist(), QStringList{songId});
    }

    // A new answer changes the rows in place: rows whose song stays keep their tile (a reset would
    // have made them all anew) and the list is never reset.
    void rowsThatStayKeepTheirTiles() {
        showSearch();
        typeQuery(QStringLiteral("blue"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        // A QPointer turns null when its item is destroyed. With plain pointers, a new tile at the
        // address of a deleted one would pass for the old tile.
        QList<QPointer<QQuickItem>> tiles;
        for (int i = 0; i < 3; ++i)
            tiles.append(row(i));
        // The spy is created after the first search, so it counts only resets caused by the
        // second.
        QSignalSpy resets(search().results(), &QAbstractItemModel::modelReset);
        // Typed at the end of the existing text, giving "blue hour". Both queries find three
        // songs, so no row has to come or go.
        _ui->type(QStringLiteral(" hour"));
        QCOMPARE(search().kindName(), QStringLiteral("SearchLoading"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_VERIFY(list());
        QCOMPARE(list()->property("count").toInt(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(tiles[i]);
            // The same item at the same index shows that the row was neither remade nor moved.
            QCOMPARE(row(i), tiles[i].data());
        }
        QCOMPARE(resets.count(), 0);
    }

    // An id with "&", "#", "%" and the like reaches the picker and the server as it is: the link to
    // the picker encodes it, and the song added is the one whose add button was pressed.
    void addWithAnIdThatALinkMustEncode() {
        showSearch();
        typeQuery(QStringLiteral("percent"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 1);
        // value(0) gives an empty entry when nothing was found, so the test fails on the
        // comparison and does not index out of range.
        QCOMPARE(serverAnswer(QStringLiteral("percent")).value(0).value(0), oddSongId);
        // The playlist is not empty here, since addRunsThePickerToTheEnd() has put a song on it.
        // The check at the end is therefore for the earlier songs plus this one.
        const QStringList before = songsOf(QStringLiteral("pl-empty"));

        _ui->click(UiApp::itemIn(row(0), QStringLiteral("songAddButton")));
        // Traced through the id "song&x=1#%41 +b/c": "&" becomes %26, "=" %3D, "#" %23, the space
        // %20, "+" %2B and "/" %2F. The "%" of "%41" becomes %25, which gives "%2541".
        QTRY_COMPARE(_ui->router().location(),
                     QStringLiteral("/picker?songId=song%26x%3D1%23%2541%20%2Bb%2Fc"));
        QCOMPARE(_ui->router().location(),
                 Router::linkTo({QStringLiteral("picker")}, {{"songId", oddSongId}}));
        auto *windowStack = _ui->item(QStringLiteral("windowStack"));
        // The location changes before the page need exist, so the stack's current item is awaited
        // before its property is read. Its songId must be the original id, decoded exactly once.
        QTRY_VERIFY(windowStack->property("currentItem").value<QQuickItem *>());
        QCOMPARE(windowStack->property("currentItem").value<QQuickItem *>()->property("songId").toString(),
                 oddSongId);
        pickInThePicker(QStringLiteral("Empty Playlist"));

        QTRY_VERIFY(_ui->router().windowPages().isEmpty());
        QTRY_COMPARE(songsOf(QStringLiteral("pl-empty")), before + QStringList{oddSongId});
    }

    // The state holder never holds an absent list: an answer that is no list is an error.
    void nothingFoundPointsToRequests() {
        showSearch();
        typeQuery(QStringLiteral("no such song anywhere"));
        // Finding nothing is a successful search with an empty list, not a state of its own. The
        // screen chooses between the list and the not-found text.
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_VERIFY(_ui->item(QStringLiteral("searchNotFound")));
        QVERIFY(!list());
        QCOMPARE(text(_ui->item(QStringLiteral("searchNotFoundTitle"))),
                 QStringLiteral("No results found :("));
        QCOMPARE(text(_ui->item(QStringLiteral("searchNotFoundHint"))),
                 QStringLiteral("Did you know you can request songs to be added to the server?"));
        QCOMPARE(text(_ui->item(QStringLiteral("requestSongButton"))), QStringLiteral("Request a song"));
        _ui->screenshot(QStringLiteral("search-not-found.png"));

        _ui->click(QStringLiteral("requestSongButton"));
        QTRY_COMPARE(_ui->router().currentBranch(), requestsTab);
        QTRY_VERIFY(_ui->item(QStringLiteral("requestsScreen")));
        // The search screen is gone while another tab is shown. The text and the not-found view
        // checked after the return must therefore come from state that outlives the screen.
        QVERIFY(!_ui->item(QStringLiteral("searchScreen")));

        showSearch();
        QTRY_VERIFY(_ui->item(QStringLiteral("searchNotFound")));
        QCOMPARE(text(field()), QStringLiteral("no such song anywhere"));
        QTRY_VERIFY(field()->hasActiveFocus());
    }

    void failuresShowTheirMessage_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("message");
        // Neither fault has "times", so the test clears it before it searches again.
        QTest::newRow("server error") << QJsonObject{{"path", "/api/songs/search"}, {"status", 500}}
                                      << "Exception: HTTP 500 Internal Server Error";
        // The status is a success and "null" is valid JSON, so neither the HTTP layer nor the
        // parser objects. Only the check for an array can turn this into an error, and without it
        // the answer might pass for an empty result.
        QTest::newRow("no list") << QJsonObject{{"path", "/api/songs/search"},
                                                {"status", 200},
                                                {"body", "null"},
                                                {"contentType", "application/json"}}
                                 << "Exception: Invalid search answer: the answer is not a JSON array";
    }

    void failuresShowTheirMessage() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, message);
        showSearch();
        _server.injectFault(fault);
        typeQuery(QStringLiteral("morning"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchError"));
        QCOMPARE(search().message(), message);
        QQuickItem *error = _ui->item(QStringLiteral("searchError"));
        QVERIFY(error);
        QVERIFY(!list());
        QVERIFY(!_ui->item(QStringLiteral("searchNotFound")));
        // Returns the texts that are cut off, so an empty list means the whole message is
        // readable.
        const QStringList shown = UiApp::truncatedTexts(error);
        QCOMPARE(shown, QStringList());
        bool found = false;
        // The message may sit at any depth below the error item, so all descendants are searched
        // for one with exactly this text.
        for (QQuickItem *child : error->findChildren<QQuickItem *>())
            found = found || child->property("text").toString() == message;
        QVERIFY(found);
        if (QTest::currentDataTag() == QByteArray("server error"))
            _ui->screenshot(QStringLiteral("search-error.png"));

        // Typing again searches again.
        _server.clearFaults();
        // The field still has focus and its text, so this makes "morning wave". The expected title
        // "Morning Wave" shows that case does not matter.
        _ui->type(QStringLiteral(" wave"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(shownTitles(), QStringList{QStringLiteral("Morning Wave")});
    }

    // Relies on text left in the field by the test before, "morning wave" after its last data row.
    // Without it the check that the field is not empty would fail.
    void keys() {
        // The Find key reaches the field from another tab; Escape empties a field with text.
        _ui->click(QStringLiteral("navDestination0"));
        QTRY_COMPARE(_ui->router().currentBranch(), 0);
        // The field must be gone first; otherwise the checks after the Find key could be met by
        // the old one.
        QTRY_VERIFY(!field());
        QTest::keySequence(&_ui->view(), QKeySequence::Find);
        QTRY_COMPARE(_ui->router().currentBranch(), searchTab);
        QTRY_VERIFY(field() && field()->hasActiveFocus());
        QVERIFY(!text(field()).isEmpty());
        // Its old text is selected, so typing replaces it.
        _ui->type(QStringLiteral("green"));
        QCOMPARE(text(field()), QStringLiteral("green"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));

        _ui->key(Qt::Key_Escape);
        // Compared without a retry: Escape empties the field and returns to the initial state at
        // once, without a debounce or a request.
        QCOMPARE(text(field()), QString());
        QCOMPARE(search().kindName(), QStringLiteral("SearchInitial"));
        QVERIFY(_ui->item(QStringLiteral("searchStart")));
        // Escape in the empty field changes nothing.
        _ui->key(Qt::Key_Escape);
        _ui->waitFrames();
        QCOMPARE(_ui->router().location(), QStringLiteral("/search"));
        QVERIFY(field()->hasActiveFocus());
    }

    // "a", "ab", "abc" each wait out the debounce; the server answers the first two late, after
    // the last. Only "abc"'s answer (nothing found) is ever shown.
    void olderAnswersNeverShow() {
        showSearch();
        typeQuery(QString());
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchInitial"));
        // The late answers must contain songs and the last must not. If all three were alike, a
        // late answer replacing the current one could not be seen.
        QVERIFY(!serverAnswer(QStringLiteral("a")).isEmpty());
        QVERIFY(!serverAnswer(QStringLiteral("ab")).isEmpty());
        QVERIFY(serverAnswer(QStringLiteral("abc")).isEmpty());
        // The three direct requests above are in the log too. Clearing it leaves just the client's
        // searches for the count and for the comparison of queries below.
        _server.resetRequestLog();
        // Each delay works once: "a" takes 3 seconds, "ab" takes 2, and "abc" finds no fault left
        // and is answered without delay.
        _server.injectFault(QJsonObject{{"path", "/api/songs/search"}, {"delayMs", 3000}, {"times", 1}});
        _server.injectFault(QJsonObject{{"path", "/api/songs/search"}, {"delayMs", 2000}, {"times", 1}});

        // The replies the client read, by path, noted as they finish (they are deleted soon after).
        QNetworkAccessManager *nam = _ui->app().httpClient().networkAccessManager();
        int searchesFinished = 0;
        // The lambdas capture locals by reference while their context object, the test, lives on.
        // They have to be disconnected before this function returns, or later signals would write
        // to variables that no longer exist.
        connect(nam, &QNetworkAccessManager::finished, this, [&searchesFinished](QNetworkReply *reply) {
            searchesFinished += reply->url().path() == QLatin1String("/api/songs/search") ? 1 : 0;
        });
        QStringList shownKinds;
        connect(&search(), &SearchCubit::stateChanged, this, [&] { shownKinds.append(search().kindName()); });
        const auto arrived = [this](int n) {
            return _server.requestCount(QStringLiteral("/api/songs/search")) == n;
        };
        for (const QString &letter : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            const int before = _server.requestCount(QStringLiteral("/api/songs/search"));
            _ui->type(letter);
            QCOMPARE(search().kindName(), QStringLiteral("SearchLoading"));
            // The next letter waits until the server has the request for this one. Typed faster,
            // the letters would fall into one debounce and a single request for "abc" would go
            // out.
            QTRY_VERIFY(arrived(before + 1));
        }
        QTRY_VERIFY(_ui->item(QStringLiteral("searchNotFound")));
        // Both late answers come in and are read, and nothing changes.
        QTRY_COMPARE_WITH_TIMEOUT(searchesFinished, 3, 10000);
        _ui->waitFrames(3);
        // Extra time for a late answer to reach the screen wrongly after its reply has finished.
        QTest::qWait(300);
        QVERIFY(_ui->item(QStringLiteral("searchNotFound")));
        QVERIFY(!list());
        QCOMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QVERIFY(!shownKinds.isEmpty());
        QCOMPARE(shownKinds.last(), QStringLiteral("SearchLoaded"));
        // The state log covers all three searches. One SearchLoaded in it means neither late
        // answer was shown even for a moment, which the final state alone could not prove.
        QCOMPARE(shownKinds.count(QStringLiteral("SearchLoaded")), 1);
        QStringList queries;
        for (const QJsonValue &entry : _server.requestLog())
            queries.append(entry.toObject().value(QStringLiteral("query")).toString());
        // One request per letter, in typing order, and no repeats.
        QCOMPARE(queries,
                 (QStringList{QStringLiteral("q=a"), QStringLiteral("q=ab"), QStringLiteral("q=abc")}));
        disconnect(&search(), &SearchCubit::stateChanged, this, nullptr);
        disconnect(nam, &QNetworkAccessManager::finished, this, nullptr);
    }

    void windowSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("query");
        QTest::newRow("smallest, results") << QSize(720, 560) << "e";
        QTest::newRow("smallest, nothing found") << QSize(720, 560) << "nothing like this";
        QTest::newRow("large, results") << QSize(1920, 1080) << "e";
        QTest::newRow("large, nothing found") << QSize(1920, 1080) << "nothing like this";
    }

    void windowSizes() {
        QFETCH(QSize, size);
        QFETCH(QString, query);
        showSearch();
        _ui->view().resize(size);
        typeQuery(query);
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        // The layout has to come to rest after the resize, or texts could be measured at a width
        // they are about to lose.
        _ui->settle(field());
        QCOMPARE(UiApp::truncatedTexts(_ui->item(QStringLiteral("searchScreen"))), QStringList());
        // Depending on whether a list is shown, the name becomes for example
        // "search-720x560-results.png" or "search-720x560-not-found.png".
        _ui->screenshot(QStringLiteral("search-%1x%2-%3.png")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(list() ? QStringLiteral("results") : QStringLiteral("not-found")));
        // The window is shared, so it goes back to this size for the tests that follow.
        _ui->view().resize(QSize(1120, 780));
    }

    void manyResultsListLazily() {
        // A server holding the whole catalogue 500 times over (500 rows for one query).
        showSearch();
        QJsonArray songs;
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("q"), QStringLiteral("blue"));
        // A real answer serves as the template, so the made-up rows have the fields the client
        // expects from the server.
        const QJsonArray answer =
            _server
                .request("GET", QStringLiteral("/api/songs/search?") + q.toString(QUrl::FullyEncoded), {},
                         _token)
                .json()
                .array();
        // Cycles through the answer: with the three songs of "blue", i = 3 takes the first again.
        // Ids therefore repeat, while the titles run from "Song 1" to "Song 500". The answer must
        // not be empty, as i % 0 is undefined.
        for (int i = 0; songs.size() < 500; ++i) {
            QJsonObject song = answer.at(i % answer.size()).toObject();
            song.insert(QStringLiteral("Title"), QStringLiteral("Song %1").arg(songs.size() + 1));
            songs.append(song);
        }
        // The server gives this body whatever is asked, so the query typed next does not matter.
        // The fault stays until init() clears it before the next test.
        _server.injectFault(QJsonObject{{"path", "/api/songs/search"}, {"status", 200}, {"body", songs}});
        typeQuery(QStringLiteral("many"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 500);
        // Only the rows in view (and a few beyond) exist.
        int made = 0;
        for (int i = 0; i < 500; ++i)
            made += row(i) ? 1 : 0;
        QVERIFY2(made < 40, qPrintable(QString::number(made)));
        // Scrolled to the end, the last row is there with its text.
        QMetaObject::invokeMethod(list(), "positionViewAtEnd");
        // Rows are numbered from 0, so the last of 500 is 499 and carries the title "Song 500".
        QTRY_VERIFY(row(499));
        QCOMPARE(text(UiApp::itemIn(row(499), QStringLiteral("songTitle"))), QStringLiteral("Song 500"));
    }
    // The song being played, started elsewhere, is marked among the found ones: its title in the
    // accent colour and "Now playing" for screen readers; the other rows are not.
    void theSongPlayingIsMarked() {
        showSearch();
        typeQuery(QStringLiteral("blue"));
        QTRY_COMPARE(search().kindName(), QStringLiteral("SearchLoaded"));
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        // The middle row is chosen, so there is an unmarked row on either side. The file reference
        // below points into this song, which must stay alive as long as it is used.
        const Song song = search().results()->at(1);
        QVERIFY(!song.songFiles.isEmpty());
        const RemoteFile &file = song.songFiles.first();
        QDir().mkpath(RemoteFile::getDownloadDirectory());
        // QFile::copy() does not overwrite, so a file left from before has to go first. If there
        // is none, the failed removal does no harm.
        QFile::remove(file.localPath());
        QVERIFY(QFile::copy(ReferenceServer::fixturesDir() + QStringLiteral("/audio/melody.flac"),
                            file.localPath()));

        MusicPlayerCubit &player = _ui->app().musicPlayerCubit();
        // Playback starts through the player itself, not through the search screen, so the mark
        // can come only from the screen following the player's state.
        player.requestPlaySong(song, file.id);
        QTRY_COMPARE(player.mediaId(), song.id);
        // The expected colours are those of the light theme, so the check holds while the app
        // shows that theme.
        const ThemeData theme = createLightTheme();
        for (int i = 0; i < 3; ++i) {
            const bool marked = i == 1;
            QQuickItem *title = UiApp::itemIn(row(i), QStringLiteral("songTitle"));
            // The title's colour is polled because it may follow the player a little later. For
            // unmarked rows the check confirms the ordinary text colour.
            QTRY_COMPARE(title->property("color").value<QColor>(),
                         marked ? theme.colors.primary : theme.colors.onSurface);
            const QString description =
                QAccessible::queryAccessibleInterface(row(i))->text(QAccessible::Description);
            QCOMPARE(description.startsWith(QStringLiteral("Now playing")), marked);
        }
        _ui->screenshot(QStringLiteral("search-now-playing.png"));
        // Playback is paused and the pause awaited, so the song is no longer playing when the
        // window is torn down.
        player.requestTogglePlayPause();
        QTRY_VERIFY(!player.isPlaying());
    }
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
