// The library pages, their option and creation sheets and both pickers, in a real window against
// the reference server; every change is checked on the server's own tree.
#include "support/library_pages.h"
#include "support/ui_app.h"

#include "app/messages/messenger.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/keychain/keychain.h"
#include "reference_server_process.h"

#include <QJsonArray>
#include <QPointer>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::text;
using orvelle::test::UiApp;

namespace {

// The id the tree requests of this class put in their path. One count in storedLoginShowsTheTree
// spells the same id out in full, so the two must change together.
const QString userId = QStringLiteral("user-tester");

// Where an item sits in a server tree: the id of the folder holding it, "" when it is nowhere.
struct Found {
    // The item's own ID. The picker tests take it from here for items made during the run, whose
    // ids the test cannot know beforehand.
    QString id;
    QString parentId;
};

// Looks through the items directly in this folder first, then goes depth first into its
// subfolders, so the first match wins and a name used twice gives the nearer or earlier one. "Old
// Gold", for example, is not in the root, so the search enters Rock, then Classics, and returns
// with parentId "folder-classics". The folder passed in is itself not compared. A name found
// nowhere gives nullopt, so callers check the result before they read through it.
std::optional<Found> findByName(const QJsonObject &folder, const QString &name, bool isFolder) {
    const QJsonArray items =
        folder[isFolder ? QStringLiteral("Folders") : QStringLiteral("Playlists")].toArray();
    for (const QJsonValue &v : items) {
        if (v[QStringLiteral("Name")].toString() == name)
            return Found{v[QStringLiteral("ID")].toString(), folder[QStringLiteral("ID")].toString()};
    }
    // Folders are walked for playlists too, since a playlist may lie at any depth. A missing
    // "Folders" key reads as an empty array, which ends the recursion.
    for (const QJsonValue &v : folder[QStringLiteral("Folders")].toArray()) {
        if (auto found = findByName(v.toObject(), name, isFolder))
            return found;
    }
    return std::nullopt;
}

// The lines saying a message was shown that the program logs while this lives; every line still
// goes on to the handler before it (the test's own).
class ShownMessages {
public:
    // The object is made known before the handler is installed, because handle() drops a line when
    // current is null. _previous is still null until the install returns, which is why handle()
    // tests it before calling.
    ShownMessages() {
        current = this;
        _previous = qInstallMessageHandler(&handle);
    }
    // The reverse order of the constructor: the earlier handler comes back first, so no line
    // reaches handle() once current is null.
    ~ShownMessages() {
        qInstallMessageHandler(_previous);
        current = nullptr;
    }
    // A copy would put the earlier handler back a second time and clear current while the first
    // object still lives.
    ShownMessages(const ShownMessages &) = delete;
    ShownMessages &operator=(const ShownMessages &) = delete;

    QStringList lines;

private:
    // Qt takes a plain function pointer as message handler, so this is static and finds its object
    // through current. It can therefore serve one ShownMessages at a time.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!current)
            return;
        if (text.startsWith(QLatin1String("Message shown:")))
            current->lines.append(text);
        // Passing the line on keeps Qt Test's own handler at work, so the warnings that init()
        // turns into failures still fail a test while lines are being collected.
        if (current->_previous)
            current->_previous(type, context, text);
    }

    static inline ShownMessages *current = nullptr;
    QtMessageHandler _previous = nullptr;
};

} // namespace

// The slots run in the order they are declared and share one server and, from
// storedLoginShowsTheTree on, one running program, so each builds on the tree the earlier ones
// left. "Road Trip" is created, renamed to "Long Drive", moved into Classics and deleted with it;
// "Empty Folder" becomes "Vacuum"; "New Stuff" moves from Rock to the root. Moving, removing or
// renaming a slot can break later ones. Most checks pair what the window shows with the server's
// tree, read over a separate request.
class TestLibrary : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReferenceServer _server;
    // Used both for this class's own requests and as the login stored for the program under test.
    // It is fetched again in expiredLoginIsNoticed, just before the server is told to revoke its
    // tokens.
    QString _token;
    // Declared after the server and the folder, so it is destroyed before them should
    // cleanupTestCase not have emptied it.
    std::unique_ptr<UiApp> _ui;

    // Asks the server anew on each call, so inside a QTRY macro each poll sees the current tree
    // and not a copy held by the program.
    [[nodiscard]] QJsonObject serverTree() {
        return _server.request("GET", QStringLiteral("/api/users/%1/folders").arg(userId), {}, _token)
            .json()
            .object();
    }
    [[nodiscard]] std::optional<Found> onServer(const QString &name, bool isFolder) {
        return findByName(serverTree(), name, isFolder);
    }

    [[nodiscard]] QStringList rowTitles() const { return orvelle::test::libraryRowTitles(*_ui); }
    void tap(QQuickItem *target) const { orvelle::test::tap(*_ui, target); }
    void tap(const QString &name) const { tap(_ui->item(name)); }
    // The row of that name once no page is moving and it is there (rows are made after the page
    // is laid out); null if it did not come.
    [[nodiscard]] QQuickItem *row(const QString &name) const {
        // pagesIdle is asked first, so no row is looked up while a page is still moving; a row
        // taken then could be tapped at a place it is about to leave. The wait ends after 7
        // seconds with null.
        QQuickItem *found = nullptr;
        const bool came =
            QTest::qWaitFor([&] { return orvelle::test::pagesIdle(*_ui) && (found = rowNamed(name)); }, 7000);
        return came ? found : nullptr;
    }
    // Looks once and does not wait, which suits QTRY macros that do the polling themselves and
    // checks that a row is absent. row() is the one to use before a tap.
    [[nodiscard]] QQuickItem *rowNamed(const QString &name) const {
        return orvelle::test::libraryRow(*_ui, name);
    }
    // An object that does not exist counts as not shown, so this can be asked before the banner
    // has been made.
    [[nodiscard]] bool shown(const QString &name) const {
        QObject *o = _ui->object(name);
        return o && o->property("visible").toBool();
    }
    [[nodiscard]] bool opened(const QString &name) const { return orvelle::test::opened(*_ui, name); }
    // The visible text of the library page's state, whichever it is.
    [[nodiscard]] QString stateText() const {
        // Takes the first of the four names that is found and returns an empty string when there
        // is none, for example while the list is shown, so a QTRY_COMPARE on it simply polls on.
        for (const char *name :
             {"libraryNotLoggedIn", "libraryError", "libraryFolderNotFound", "libraryEmptyText"}) {
            if (QQuickItem *item = _ui->item(QString::fromLatin1(name)))
                return text(item);
        }
        return {};
    }

    // Replaces where the router stands and waits for the page to settle, so a test does not depend
    // on the page the one before it ended on.
    void showLocation(const QString &location) {
        _ui->router().go(location);
        QTRY_COMPARE(_ui->topLocation(), location);
        _ui->settle(_ui->topPage());
    }

    // The way a person opens a row's options.
    void pressAndHold(QQuickItem *target) const { orvelle::test::pressAndHold(*_ui, target); }

    // Waits until the object can no longer be found, which asks for more than !opened(): a sheet
    // that is closed but still exists does not pass.
    void waitClosed(const QString &sheet) { QTRY_VERIFY(!_ui->object(sheet)); }

    // Counts the PATCH entries alone, so the GET requests that onServer() sends between a reset
    // and the check do not change the number. Renames are what the tests count with it.
    [[nodiscard]] int patches() {
        int count = 0;
        for (const QJsonValue &entry : _server.requestLog()) {
            if (entry[QStringLiteral("method")].toString() == QLatin1String("PATCH"))
                ++count;
        }
        return count;
    }

    // A program that starts with a login stored by an earlier run.
    void startLoggedIn(const QString &name) {
        // Each name gives the program its own folder under the temporary directory, so settings of
        // one start do not reach another. The new program is up before the assignment lets go of
        // the old one.
        _ui = UiApp::startLoggedIn(_dir.filePath(name), _server.baseUrl(), _token);
        QVERIFY(_ui);
    }

private Q_SLOTS:
    void initTestCase() {
        // When a check in this slot fails, Qt Test runs none of the test functions, so they may
        // rely on a running server and a token that is not empty.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());
    }

    void init() {
        // A destroyed dialog, sheet or page is never touched by a late answer.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot read")));
    }

    void notLoggedInShowsNoTree() {
        const QString folder = _dir.filePath(QStringLiteral("logged-out"));
        // Given the server's address but no token, so the program knows where to connect and has
        // no login.
        UiApp::prepare(folder, _server.baseUrl());
        _ui = std::make_unique<UiApp>(folder);
        QVERIFY(_ui->start());
        QTRY_COMPARE(stateText(), QStringLiteral("Please log in to view your library."));
        QVERIFY(!_ui->item(QStringLiteral("libraryList")));
        // Ends this program so that the next test starts its own, with a stored login.
        _ui.reset();
    }

    void storedLoginShowsTheTree() {
        // Cleared before the program starts, so the count of tree requests below covers its whole
        // start.
        _server.resetRequestLog();
        startLoggedIn(QStringLiteral("library"));
        // Nothing but the page's first build asks for the tree.
        QTRY_COMPARE(rowTitles(),
                     (QStringList{"Rock", "Empty Folder", "All Formats", "Edge Cases", "Empty Playlist"}));
        // Exactly one request: a second one would mean that the page and something else both load
        // the tree. serverTree() asks for the same path, so it is not used between the reset and
        // this count.
        QCOMPARE(_server.requestCount(QStringLiteral("/api/users/user-tester/folders")), 1);
        // Library rows show the default pictures and load no cover.
        const auto picture = [&](const QString &name) {
            return UiApp::itemIn(row(name), QStringLiteral("leadingDefaultImage"))
                ->property("source")
                .toUrl()
                .fileName();
        };
        QCOMPARE(picture(QStringLiteral("Rock")), QStringLiteral("default-folder.png"));
        QCOMPARE(picture(QStringLiteral("All Formats")), QStringLiteral("default-cover.png"));
        QCOMPARE(_server.requestCount(QStringLiteral("/api/images")), 0);
        QCOMPARE(text(UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarTitle"))),
                 QStringLiteral("Library"));
        QVERIFY(UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarImage")));
        QVERIFY(UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryAddButton")));
        QVERIFY(!UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarLeading")));
        // Room for the mini player below the last row while nothing plays.
        QCOMPARE(_ui->item(QStringLiteral("libraryList"))->property("bottomMargin").toReal(), 80.0);
        QVERIFY(UiApp::truncatedTexts(_ui->topPage()).isEmpty());
        _ui->screenshot(QStringLiteral("library-root.png"));
        _ui->view().resize(720, 560);
        _ui->screenshot(QStringLiteral("library-root-min.png"));
        _ui->view().resize(1920, 1080);
        _ui->screenshot(QStringLiteral("library-root-1920.png"));
        // The window is shared by the tests that follow, so it goes back to the size it has
        // outside the screenshots.
        _ui->view().resize(1120, 780);
    }

    void foldersOpenAsPages() {
        showLocation(QStringLiteral("/library"));
        tap(row(QStringLiteral("Rock")));
        // The location holds the folder's id, not its name: the row "Rock" leads to "folder-rock".
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        QTRY_COMPARE(rowTitles(), (QStringList{"Classics", "Loud"}));
        QCOMPARE(text(UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarTitle"))),
                 QStringLiteral("Folder"));
        _ui->screenshot(QStringLiteral("library-folder.png"));

        // A deeper folder by keyboard: Tab to the row, then Enter.
        QQuickItem *classics = rowNamed(QStringLiteral("Classics"));
        // The number of Tab presses is left open, so another control in the app bar does not break
        // the test. The limit of 20 ends the loop if focus never arrives, and the check after it
        // then fails.
        for (int i = 0; i < 20 && !classics->hasActiveFocus(); ++i)
            _ui->key(Qt::Key_Tab);
        QVERIFY(classics->hasActiveFocus());
        // visualFocus is true when focus came by keyboard and not by mouse, so this checks that
        // the focus mark is drawn for a person using Tab.
        QVERIFY(classics->property("visualFocus").toBool());
        _ui->screenshot(QStringLiteral("library-row-focus.png"));
        // The arrows move between the rows.
        _ui->key(Qt::Key_Down);
        QTRY_VERIFY(row(QStringLiteral("Loud"))->hasActiveFocus());
        QVERIFY(row(QStringLiteral("Loud"))->property("visualFocus").toBool());
        _ui->key(Qt::Key_Up);
        QTRY_VERIFY(classics->hasActiveFocus());
        _ui->key(Qt::Key_Return);
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-classics"));
        QTRY_COMPARE(rowTitles(), QStringList{"Old Gold"});

        // The back control walks back up.
        tap(UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarLeading")));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        // Escape goes back one page just as the back control does, here from Rock to the root.
        _ui->key(Qt::Key_Escape);
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library"));

        // A playlist opens its page.
        tap(row(QStringLiteral("All Formats")));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/playlist/pl-all-formats"));
    }

    void folderStates_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty folder") << "/library/folder-empty"
                                      << "Woah, such empty!";
        QTest::newRow("unknown folder") << "/library/folder-nowhere"
                                        << "Folder not found";
        // The id of an existing folder in capitals. It must not match "folder-rock", so the lookup
        // has to compare case as well.
        QTest::newRow("ids are exact") << "/library/FOLDER-ROCK"
                                       << "Folder not found";
        // The picker's query needs an itemId; the empty playlist's id serves, as nothing is moved
        // in this row.
        QTest::newRow("empty in the folder picker") << "/folder-picker/folder-empty?itemId=pl-empty"
                                                    << "Woah, such empty!";
    }

    void folderStates() {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        showLocation(location);
        QTRY_COMPARE(stateText(), expected);
        QVERIFY(!_ui->item(QStringLiteral("libraryList")));
        // The folder picker offers "Move Here" in an empty folder too.
        QCOMPARE(_ui->item(QStringLiteral("moveHereButton")) != nullptr,
                 location.startsWith("/folder-picker"));
        if (expected.startsWith(QLatin1String("Woah")) && location.startsWith(QLatin1String("/library")))
            _ui->screenshot(QStringLiteral("library-empty.png"));
    }

    void serverErrorIsShown() {
        showLocation(QStringLiteral("/library"));
        _server.injectFault(
            QJsonObject{{"path", "/api/users/*/folders"}, {"method", "GET"}, {"status", 500}});
        // waitFor runs the event loop until the fetch has finished, so the cubit already holds the
        // outcome when its message is read on the next line.
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        const QString message = _ui->app().playlistsCubit().message();
        // The expected text is built from this message, so an empty one would let a bare "Error: "
        // pass.
        QVERIFY(!message.isEmpty());
        QTRY_COMPARE(stateText(), QStringLiteral("Error: ") + message);
        _ui->screenshot(QStringLiteral("library-error.png"));
        _server.clearFaults();
        // Loads the tree again once the fault is gone; the tests after this one start from a page
        // that shows it.
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
    }

    // Above the written message, the failure in one sentence from its kind, and a way on.
    void errorPagesSayTheCause_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("cause");
        const QJsonObject base{{"path", "/api/users/*/folders"}, {"method", "GET"}};
        // Lays the keys of one row over a copy of the shared path and method. {"status", 400}, for
        // example, gives a fault with path, method and status, and base stays as it was for the
        // next row.
        auto with = [&](QJsonObject extra) {
            QJsonObject fault = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                fault.insert(it.key(), it.value());
            return fault;
        };
        QTest::newRow("no answer") << with({{"close", true}}) << "Cannot reach the server";
        QTest::newRow("refused") << with({{"status", 400}}) << "The server refused the request";
        QTest::newRow("expired") << with({{"status", 401}}) << "Your login has expired";
        // Status 200 with a JSON array that breaks off, so the request itself succeeds and the
        // failure comes from reading the body.
        QTest::newRow("unreadable") << with({{"status", 200},
                                             {"body", "[1"},
                                             {"contentType", "application/json"}})
                                    << "The server sent something unexpected";
    }

    void errorPagesSayTheCause() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, cause);
        showLocation(QStringLiteral("/library"));
        _server.injectFault(fault);
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        // Taken from the program and not written out, since the data rows fix the one-sentence
        // cause and leave the longer message open.
        const QString message = _ui->app().playlistsCubit().message();
        QTRY_COMPARE(stateText(), QStringLiteral("Error: ") + message);
        QQuickItem *error = _ui->item(QStringLiteral("libraryError"));
        QVERIFY(error);
        QCOMPARE(text(UiApp::itemIn(error, QStringLiteral("errorCause"))), cause);
        // Must come before the tap on the retry control below, or the new request would meet the
        // same fault.
        _server.clearFaults();
        QTRY_VERIFY(UiApp::truncatedTexts(error).isEmpty());
        // One data row is enough for the pictures, and the three sizes cover the small, the usual
        // and the wide window.
        if (QTest::currentDataTag() == QByteArray("no answer")) {
            _ui->screenshot(QStringLiteral("library-error-cause.png"));
            _ui->view().resize(720, 560);
            _ui->screenshot(QStringLiteral("library-error-cause-min.png"));
            _ui->view().resize(1920, 1080);
            _ui->screenshot(QStringLiteral("library-error-cause-1920.png"));
            _ui->view().resize(1120, 780);
        }
        // The test makes no fetch of its own after this, so the rows can come back only if the
        // control itself asks the server again.
        tap(UiApp::itemIn(error, QStringLiteral("errorRetry")));
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
    }

    // A library page logs its error message when it shows one, and never while its error page is
    // hidden: not as it is made, not while the tree loads or has loaded.
    void errorPageSpeaksOnlyWhenShown() {
        showLocation(QStringLiteral("/library"));
        // The tree has to be there before the collecting starts, so that messages of an earlier
        // test's error page are not counted.
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        ShownMessages shown;
        // A page made afresh, and a reload through the loading state.
        showLocation(QStringLiteral("/library/folder-rock"));
        QTRY_VERIFY(_ui->item(QStringLiteral("libraryRow0")));
        _ui->router().pop();
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library"));
        // The folder's page gone, not going.
        QTRY_VERIFY(_ui->pageStackIdle());
        // A second load with the tree already shown takes the page through its loading state and
        // back, which must log nothing either.
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        QCOMPARE(shown.lines, QStringList());

        _server.injectFault(
            QJsonObject{{"path", "/api/users/*/folders"}, {"method", "GET"}, {"status", 500}});
        // The tests after this one need the tree, also when a check here fails.
        const auto clearFaults = qScopeGuard([this] { _server.clearFaults(); });
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        const QString message = _ui->app().playlistsCubit().message();
        QVERIFY(!message.isEmpty());
        // The whole list is compared, so one line too many fails as well as a wrong text, for
        // instance if a second library page also spoke.
        QTRY_COMPARE(shown.lines, QStringList{QStringLiteral("Message shown: Error: ") + message});
        _server.clearFaults();
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        // Two more frames give a page that has just hidden its error the chance to log once more;
        // the count must still be one.
        _ui->waitFrames(2);
        QCOMPARE(shown.lines.size(), 1);
    }

    // Follows a new item from the sheet to the server's tree and back to the rows, once by the
    // button for a playlist in the root and once by Enter for a folder inside Rock.
    void createInTheShownFolder() {
        showLocation(QStringLiteral("/library"));
        // Searched within the top page, as a page lower in the stack may hold a control of the
        // same name.
        tap(UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryAddButton")));
        QTRY_VERIFY(opened(QStringLiteral("creationSheet")));
        _ui->screenshot(QStringLiteral("sheet-creation-choices.png"));
        tap(QStringLiteral("newPlaylistItem"));
        QTRY_VERIFY(_ui->item(QStringLiteral("creationNameField")));
        QCOMPARE(text(_ui->item(QStringLiteral("creationHeading"))), QStringLiteral("New Playlist"));
        QTRY_VERIFY(_ui->item(QStringLiteral("creationNameField"))->hasActiveFocus());

        // A blank name does nothing.
        _server.resetRequestLog();
        _ui->type(QStringLiteral("   "));
        tap(QStringLiteral("creationCreate"));
        // Something that must not happen cannot be waited for, so a few frames pass first and then
        // the sheet must still be open and the request count zero.
        _ui->waitFrames(3);
        QVERIFY(opened(QStringLiteral("creationSheet")));
        QCOMPARE(_server.requestCount(QStringLiteral("/api/users")), 0);

        // The sheet closes before the server has answered; the name goes without its spaces.
        _server.injectFault(
            QJsonObject{{"path", "/api/users/*/playlists"}, {"method", "POST"}, {"delayMs", 1500}});
        // Setting the property replaces the three spaces typed before, where typing would have
        // added to them.
        _ui->item(QStringLiteral("creationNameField"))->setProperty("text", QStringLiteral("  Road Trip  "));
        _ui->screenshot(QStringLiteral("sheet-creation-form.png"));
        tap(QStringLiteral("creationCreate"));
        QTRY_VERIFY_WITH_TIMEOUT(!opened(QStringLiteral("creationSheet")), 1000);
        // Checked once, right after the sheet has closed and while the answer is still held back;
        // the next line then waits for the playlist to arrive.
        QVERIFY(!onServer(QStringLiteral("Road Trip"), false));
        QTRY_VERIFY(onServer(QStringLiteral("Road Trip"), false));
        // The value can be read without a check, because the line above has just seen the playlist
        // on the server.
        QCOMPARE(onServer(QStringLiteral("Road Trip"), false)->parentId,
                 QStringLiteral("folder-root-tester"));
        QTRY_VERIFY(rowNamed(QStringLiteral("Road Trip")));

        // On a folder page the new folder goes into that folder.
        showLocation(QStringLiteral("/library/folder-rock"));
        tap(UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryAddButton")));
        QTRY_VERIFY(opened(QStringLiteral("creationSheet")));
        tap(QStringLiteral("newFolderItem"));
        QTRY_VERIFY(_ui->item(QStringLiteral("creationNameField")));
        QCOMPARE(text(_ui->item(QStringLiteral("creationHeading"))), QStringLiteral("New Folder"));
        _ui->type(QStringLiteral("New Stuff"));
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(onServer(QStringLiteral("New Stuff"), true));
        QCOMPARE(onServer(QStringLiteral("New Stuff"), true)->parentId, QStringLiteral("folder-rock"));
        QTRY_VERIFY(rowNamed(QStringLiteral("New Stuff")));
        // The new folder must not be listed ahead of the folders that were there before it.
        QCOMPARE(rowTitles().first(), QStringLiteral("Classics"));
        waitClosed(QStringLiteral("creationSheet"));
    }

    void longPressRightClickAndMenuKeyOpenTheSheet_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("press and hold") << "hold";
        QTest::newRow("right click") << "right";
        QTest::newRow("Menu key") << "menu";
        QTest::newRow("Shift+F10") << "shiftF10";
    }

    void longPressRightClickAndMenuKeyOpenTheSheet() {
        QFETCH(QString, how);
        showLocation(QStringLiteral("/library"));
        // This local hides the member function row(), so the lookup below goes through rowNamed().
        QQuickItem *row = nullptr;
        // The assignment is repeated on each poll, so the pointer is set once the row exists. The
        // second pair of brackets marks the assignment as meant.
        QTRY_VERIFY((row = rowNamed(QStringLiteral("Empty Folder"))));
        if (how == QLatin1String("hold")) {
            pressAndHold(row);
        } else if (how == QLatin1String("right")) {
            // mouseClick on a window expects window coordinates, so the middle of the row is
            // mapped from the row to the scene first.
            const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
            QTest::mouseClick(&_ui->view(), Qt::RightButton, {}, centre);
        } else {
            // Key events go to the item with active focus, so the row gets it before the Menu key
            // or Shift+F10 is pressed.
            row->forceActiveFocus(Qt::TabFocusReason);
            if (how == QLatin1String("menu"))
                _ui->key(Qt::Key_Menu);
            else
                QTest::keyClick(&_ui->view(), Qt::Key_F10, Qt::ShiftModifier);
        }
        QTRY_VERIFY(opened(QStringLiteral("folderOptionsSheet")));
        // Still where it was: no page was opened by the press.
        QCOMPARE(_ui->topLocation(), QStringLiteral("/library"));
        QCOMPARE(text(_ui->item(QStringLiteral("renameFolderItem"))), QStringLiteral("Rename Folder"));
        QCOMPARE(text(_ui->item(QStringLiteral("moveFolderItem"))), QStringLiteral("Move to Folder"));
        QCOMPARE(text(_ui->item(QStringLiteral("deleteFolderItem"))), QStringLiteral("Delete Folder"));
        if (how == QLatin1String("hold")) {
            _ui->screenshot(QStringLiteral("sheet-folder-options.png"));
            // A click outside closes it.
            QTest::mouseClick(&_ui->view(), Qt::LeftButton, {}, QPoint(20, 20));
        } else {
            // Escape also goes back a page, so the location is compared after the close: the press
            // must be used up by the sheet.
            _ui->key(Qt::Key_Escape);
        }
        waitClosed(QStringLiteral("folderOptionsSheet"));
        QCOMPARE(_ui->topLocation(), QStringLiteral("/library"));
    }

    void playlistSheetItems() {
        showLocation(QStringLiteral("/library"));
        pressAndHold(row(QStringLiteral("Empty Playlist")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        const QStringList items{"renamePlaylistItem", "deletePlaylistItem", "sharePlaylistItem",
                                "movePlaylistItem", "downloadAllItem"};
        QStringList texts;
        // Read by object name in a fixed order, so this checks the wording of each entry and not
        // its place in the sheet.
        for (const QString &item : items)
            texts.append(text(_ui->item(item)));
        QCOMPARE(texts, (QStringList{"Rename Playlist", "Delete Playlist", "Share Playlist", "Move Playlist",
                                     "Download All"}));
        _ui->screenshot(QStringLiteral("sheet-playlist-options.png"));
        // Share and download are shown and do nothing, the sheet stays.
        _server.resetRequestLog();
        tap(QStringLiteral("sharePlaylistItem"));
        tap(QStringLiteral("downloadAllItem"));
        _ui->waitFrames(3);
        QVERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        // The whole log is compared, so a request of any kind sent by the two entries would fail
        // here.
        QCOMPARE(_server.requestLog().size(), 0);
        QCOMPARE(_ui->topLocation(), QStringLiteral("/library"));
        _ui->key(Qt::Key_Escape);
        waitClosed(QStringLiteral("playlistOptionsSheet"));
    }

    // The rows run in this order against one tree. The row that sends a name stands last of its
    // kind, as "Road Trip" and "Empty Folder" must still exist for the rows before it. A row added
    // after it would look for a name that is gone.
    void renameRules_data() {
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("dialogStays");
        QTest::addColumn<QString>("sent"); // "" when nothing is sent

        QTest::newRow("playlist, blank") << false << "   " << true << "";
        QTest::newRow("playlist, spaces around") << false << "  Long Drive  " << false << "Long Drive";
        // A blank name closes the folder's dialog, while the playlist's dialog stays open on one;
        // in neither case is anything sent.
        QTest::newRow("folder, blank") << true << " \t " << false << "";
        QTest::newRow("folder, unchanged") << true << "Empty Folder" << false << "";
        // Without its outer spaces the text equals the present name, so it counts as unchanged and
        // no request goes out.
        QTest::newRow("folder, unchanged with spaces") << true << "  Empty Folder " << false << "";
        QTest::newRow("folder, spaces around") << true << "  Vacuum  " << false << "Vacuum";
    }

    void renameRules() {
        QFETCH(bool, isFolder);
        QFETCH(QString, typed);
        QFETCH(bool, dialogStays);
        QFETCH(QString, sent);
        const QString name = isFolder ? QStringLiteral("Empty Folder") : QStringLiteral("Road Trip");
        const QString sheet =
            isFolder ? QStringLiteral("folderOptionsSheet") : QStringLiteral("playlistOptionsSheet");
        const QString dialog =
            isFolder ? QStringLiteral("renameFolderDialog") : QStringLiteral("renamePlaylistDialog");
        showLocation(QStringLiteral("/library"));
        QTRY_VERIFY(rowNamed(name));
        pressAndHold(row(name));
        QTRY_VERIFY(opened(sheet));
        const QString renameItem =
            isFolder ? QStringLiteral("renameFolderItem") : QStringLiteral("renamePlaylistItem");
        tap(renameItem);
        QTRY_VERIFY(opened(dialog));
        QQuickItem *field = _ui->item(QStringLiteral("renameField"));
        // Waits for focus first, since the text and the selection compared below belong to a
        // dialog that is ready for typing.
        QTRY_VERIFY(field->hasActiveFocus());
        // The folder's field starts with its name, the playlist's empty.
        QCOMPARE(field->property("text").toString(), isFolder ? name : QString());
        // Selected, so typing replaces it.
        QCOMPARE(field->property("selectedText").toString(), isFolder ? name : QString());
        if (QTest::currentDataTag() == QByteArrayLiteral("playlist, blank"))
            _ui->screenshot(QStringLiteral("dialog-rename-playlist.png"));
        if (QTest::currentDataTag() == QByteArrayLiteral("folder, blank"))
            _ui->screenshot(QStringLiteral("dialog-rename-folder.png"));

        // Cleared just before the confirm, so patches() counts what this data row sent and nothing
        // from earlier ones.
        _server.resetRequestLog();
        field->setProperty("text", typed);
        tap(QStringLiteral("renameConfirm"));
        // Three outcomes: the dialog stays and is cancelled, it closes without sending and leaves
        // the sheet open, or it sends and the sheet closes by itself. The first two close the
        // sheet with Escape, so waitClosed() fits all three.
        if (dialogStays) {
            _ui->waitFrames(3);
            QVERIFY(opened(dialog));
            tap(QStringLiteral("renameCancel"));
            QTRY_VERIFY(!opened(dialog));
            // Cancel leaves the sheet open, with the keyboard back in it.
            QVERIFY(opened(sheet));
            QTRY_VERIFY(_ui->item(renameItem)->hasActiveFocus());
            _ui->key(Qt::Key_Escape);
        } else if (sent.isEmpty()) {
            QTRY_VERIFY(!opened(dialog));
            QVERIFY(opened(sheet));
            QTRY_VERIFY(_ui->item(renameItem)->hasActiveFocus());
            _ui->key(Qt::Key_Escape);
        }
        waitClosed(sheet);
        if (sent.isEmpty()) {
            QCOMPARE(patches(), 0);
            return;
        }
        // Dialog first, then the sheet, once the server has answered.
        QTRY_VERIFY(onServer(sent, isFolder));
        QTRY_VERIFY(rowNamed(sent));
        // Read after the server has the new name, so a rename sent twice by then would show up as
        // 2.
        QCOMPARE(patches(), 1);
    }

    // The location carries the whole move: itemId says what is moved, isFolder=true is added for a
    // folder, and the path says where to. The query has to survive each step into a folder and
    // back.
    void movesGoThroughTheFolderPicker() {
        // A playlist into a folder picked two levels down.
        showLocation(QStringLiteral("/library"));
        pressAndHold(row(QStringLiteral("Long Drive")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        // The server gave this playlist its id when it was created, so it is read from the tree to
        // build the expected locations.
        const QString playlistId = onServer(QStringLiteral("Long Drive"), false)->id;
        tap(QStringLiteral("movePlaylistItem"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/folder-picker?itemId=") + playlistId);
        waitClosed(QStringLiteral("playlistOptionsSheet"));
        QCOMPARE(text(UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarTitle"))),
                 QStringLiteral("Select Folder"));
        QVERIFY(!UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryAddButton")));
        QVERIFY(!UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarImage")));
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        _ui->screenshot(QStringLiteral("picker-folder.png"));
        // Playlists do nothing here, and no sheet opens.
        tap(row(QStringLiteral("All Formats")));
        pressAndHold(row(QStringLiteral("Rock")));
        // Gives a wrong page or sheet a few frames to appear before the test checks that neither
        // did.
        _ui->waitFrames(3);
        QVERIFY(!_ui->object(QStringLiteral("folderOptionsSheet")));
        QCOMPARE(_ui->topLocation(), QStringLiteral("/folder-picker?itemId=") + playlistId);
        tap(row(QStringLiteral("Rock")));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/folder-picker/folder-rock?itemId=") + playlistId);
        tap(row(QStringLiteral("Classics")));
        QTRY_COMPARE(_ui->topLocation(),
                     QStringLiteral("/folder-picker/folder-classics?itemId=") + playlistId);
        tap(QStringLiteral("moveHereButton"));
        // Every picker page closes at once; the library page is back.
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library"));
        // The location alone could be right with a picker page left over, so the router's list is
        // checked to be empty as well.
        QVERIFY(_ui->router().windowPages().isEmpty());
        QTRY_COMPARE(onServer(QStringLiteral("Long Drive"), false)->parentId,
                     QStringLiteral("folder-classics"));
        // The row has to go from the root's page without the test asking for a reload.
        QTRY_VERIFY(!rowNamed(QStringLiteral("Long Drive")));

        // A folder back to the root with "Move Here" on the picker's first page.
        showLocation(QStringLiteral("/library/folder-rock"));
        QTRY_VERIFY(rowNamed(QStringLiteral("New Stuff")));
        pressAndHold(row(QStringLiteral("New Stuff")));
        QTRY_VERIFY(opened(QStringLiteral("folderOptionsSheet")));
        const QString folderId = onServer(QStringLiteral("New Stuff"), true)->id;
        tap(QStringLiteral("moveFolderItem"));
        QTRY_COMPARE(_ui->topLocation(),
                     QStringLiteral("/folder-picker?itemId=%1&isFolder=true").arg(folderId));
        // The query goes along into folders ("Empty Folder" is called "Vacuum" by now).
        tap(row(QStringLiteral("Vacuum")));
        // The id stays "folder-empty" after the rename to "Vacuum", since locations go by id.
        QTRY_COMPARE(_ui->topLocation(),
                     QStringLiteral("/folder-picker/folder-empty?itemId=%1&isFolder=true").arg(folderId));
        _ui->key(Qt::Key_Escape);
        QTRY_COMPARE(_ui->topLocation(),
                     QStringLiteral("/folder-picker?itemId=%1&isFolder=true").arg(folderId));
        // The picker's first page has no folder in its path, so the move goes to the root: the
        // parent must become "folder-root-tester".
        tap(QStringLiteral("moveHereButton"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        QTRY_COMPARE(onServer(QStringLiteral("New Stuff"), true)->parentId,
                     QStringLiteral("folder-root-tester"));
        QTRY_COMPARE(rowTitles(), (QStringList{"Classics", "Loud"}));
    }

    // A change the server refuses says so; the folder picker never offers the moved folder.
    void failedChangesSaySo() {
        showLocation(QStringLiteral("/library"));
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        pressAndHold(row(QStringLiteral("Rock")));
        QTRY_VERIFY(opened(QStringLiteral("folderOptionsSheet")));
        tap(QStringLiteral("moveFolderItem"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/folder-picker?itemId=folder-rock&isFolder=true"));
        waitClosed(QStringLiteral("folderOptionsSheet"));
        // The picker's own rows: the library page below it still shows the folder.
        const auto pickerTitles = [&] {
            QStringList out;
            for (int i = 0;; ++i) {
                QQuickItem *r = UiApp::itemIn(_ui->topPage(), QStringLiteral("libraryRow%1").arg(i));
                if (!r)
                    return out;
                out.append(text(UiApp::itemIn(r, QStringLiteral("rowTitle"))));
            }
        };
        // Waiting for another row first proves that the rows have been made; without it, the
        // missing "Rock" below could just mean a list that is still empty.
        QTRY_VERIFY(pickerTitles().contains(QStringLiteral("All Formats")));
        QVERIFY(!pickerTitles().contains(QStringLiteral("Rock")));
        _ui->screenshot(QStringLiteral("picker-folder-moving.png"));
        _server.injectFault(QJsonObject{{"path", "/api/users/*/folders/*/move"}, {"status", 400}});
        tap(QStringLiteral("moveHereButton"));
        // The picker closes although the server refuses the move, so the message is what tells the
        // person that nothing changed.
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library"));
        QTRY_COMPARE(_ui->app().messenger().lastMessage(), QStringLiteral("The server refused the request"));
        _ui->screenshot(QStringLiteral("library-change-failed.png"));
        _server.clearFaults();
        // Asks the server itself: the folder must still lie in the root.
        QCOMPARE(onServer(QStringLiteral("Rock"), true)->parentId, QStringLiteral("folder-root-tester"));
    }

    void songPickerAddsTheSong() {
        showLocation(QStringLiteral("/library/folder-rock"));
        // Pushed on top of Rock's page and not opened with go(), so the flow has a page to return
        // to when a playlist is picked.
        _ui->router().push(QStringLiteral("/picker?songId=song-wav"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/picker?songId=song-wav"));
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        QCOMPARE(text(UiApp::itemIn(_ui->topPage(), QStringLiteral("appBarTitle"))),
                 QStringLiteral("Select Playlist"));
        QVERIFY(!_ui->item(QStringLiteral("moveHereButton")));
        _ui->screenshot(QStringLiteral("picker-song.png"));
        tap(row(QStringLiteral("Rock")));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/picker/folder-rock?songId=song-wav"));
        // In this picker a tap on a folder opens it and a tap on a playlist chooses it, the other
        // way round from the folder picker, where playlists do nothing.
        tap(row(QStringLiteral("Loud")));
        // Back where the flow started, at once; the song reaches the playlist in the background.
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        QVERIFY(_ui->router().windowPages().isEmpty());
        // The lambda is called inside the macro, so each poll reads the tree anew. It looks at
        // playlists lying in the root's direct folders, which is enough for pl-loud in Rock.
        QTRY_VERIFY([&] {
            const QJsonObject tree = serverTree();
            for (const QJsonValue &f : tree[QStringLiteral("Folders")].toArray()) {
                for (const QJsonValue &p : f[QStringLiteral("Playlists")].toArray()) {
                    if (p[QStringLiteral("ID")].toString() == QLatin1String("pl-loud")) {
                        for (const QJsonValue &s : p[QStringLiteral("Songs")].toArray())
                            if (s[QStringLiteral("ID")].toString() == QLatin1String("song-wav"))
                                return true;
                    }
                }
            }
            return false;
        }());
        QTRY_COMPARE(_ui->app().messenger().lastMessage(), QStringLiteral("Added to Loud"));
    }

    // Each delete goes through a dialog of its own. The playlist part also cancels once, to see
    // that the sheet stays open and the same entry can be used again.
    void deletesAskFirst() {
        // A playlist.
        showLocation(QStringLiteral("/library"));
        pressAndHold(row(QStringLiteral("Empty Playlist")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        tap(QStringLiteral("deletePlaylistItem"));
        QTRY_VERIFY(opened(QStringLiteral("deletePlaylistDialog")));
        QCOMPARE(
            text(_ui->item(QStringLiteral("confirmMessage"))),
            QStringLiteral("Are you sure you want to delete this playlist? This action cannot be undone."));
        _ui->screenshot(QStringLiteral("dialog-delete-playlist.png"));
        tap(QStringLiteral("confirmCancel"));
        QTRY_VERIFY(!opened(QStringLiteral("deletePlaylistDialog")));
        QVERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        tap(QStringLiteral("deletePlaylistItem"));
        QTRY_VERIFY(opened(QStringLiteral("deletePlaylistDialog")));
        tap(QStringLiteral("confirmAction"));
        waitClosed(QStringLiteral("playlistOptionsSheet"));
        // Checked once without waiting, so the sheet must not disappear before the server has
        // carried out the delete.
        QVERIFY(!onServer(QStringLiteral("Empty Playlist"), false));
        QTRY_VERIFY(!rowNamed(QStringLiteral("Empty Playlist")));

        // A folder whose page is open below: that page then shows "Folder not found".
        _ui->router().go(QStringLiteral("/library/folder-rock"));
        _ui->router().push(QStringLiteral("/library/folder-classics"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-classics"));
        _ui->key(Qt::Key_Escape);
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        _ui->router().push(QStringLiteral("/library/folder-classics"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-classics"));
        QTRY_VERIFY(rowNamed(QStringLiteral("Old Gold")));
        _ui->key(Qt::Key_Escape);
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        pressAndHold(row(QStringLiteral("Classics")));
        QTRY_VERIFY(opened(QStringLiteral("folderOptionsSheet")));
        tap(QStringLiteral("deleteFolderItem"));
        QTRY_VERIFY(opened(QStringLiteral("deleteFolderDialog")));
        QCOMPARE(text(_ui->item(QStringLiteral("confirmMessage"))),
                 QStringLiteral(
                     "Are you sure you want to delete \"Classics\"? This will also delete all playlists "
                     "and folders inside it. This action cannot be undone."));
        _ui->screenshot(QStringLiteral("dialog-delete-folder.png"));
        tap(QStringLiteral("confirmAction"));
        waitClosed(QStringLiteral("folderOptionsSheet"));
        QVERIFY(!onServer(QStringLiteral("Classics"), true));
        QTRY_COMPARE(rowTitles(), QStringList{"Loud"});
        // The deleted folder's location can still be opened, and the page then says that the
        // folder is missing.
        _ui->router().push(QStringLiteral("/library/folder-classics"));
        QTRY_COMPARE(stateText(), QStringLiteral("Folder not found"));
    }

    void positionKeptAndBackControl() {
        // A window short enough for the root's rows to scroll.
        _ui->view().resize(720, 500);
        showLocation(QStringLiteral("/library"));
        // Waits until the page is laid out, since the list's height and content height are read
        // right after.
        QVERIFY(row(QStringLiteral("Rock")));
        QQuickItem *list = _ui->item(QStringLiteral("libraryList"));
        // The largest contentY the list can have. With a content height of 450, a list height of
        // 400, originY 0 and a bottom margin of 80, it is 450 - 400 + 0 + 80 = 130.
        const qreal end = list->property("contentHeight").toReal() - list->height() +
                          list->property("originY").toReal() + list->property("bottomMargin").toReal();
        // If all rows fitted, the end would be no greater than 0 and a position that was lost
        // would look the same as one that was kept.
        QVERIFY(end > 0);
        list->setProperty("contentY", end);
        // push() keeps the library page below with its list, so the pointer taken above can still
        // be read after going back.
        _ui->router().push(QStringLiteral("/library/folder-rock"));
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));

        // The back control (Alt+Left) closes an open sheet, not the page below it.
        pressAndHold(row(QStringLiteral("Loud")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        QTest::keyClick(&_ui->view(), Qt::Key_Left, Qt::AltModifier);
        waitClosed(QStringLiteral("playlistOptionsSheet"));
        QCOMPARE(_ui->topLocation(), QStringLiteral("/library/folder-rock"));
        // The same key a second time, now with no sheet open, so this time the page itself is
        // left.
        QTest::keyClick(&_ui->view(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(_ui->topLocation(), QStringLiteral("/library"));
        // The page popped back to is where it was left.
        QCOMPARE(list->property("contentY").toReal(), end);
        _ui->view().resize(1120, 780);
    }

    void leadingIconWithAnAlbum_data() {
        QTest::addColumn<QString>("albumId");
        QTest::addColumn<bool>("cover");
        QTest::newRow("cover") << "album-blue" << true;
        QTest::newRow("no cover") << "album-bare" << false;
    }

    void leadingIconWithAnAlbum() {
        // As a song row shows it: the cover once loaded, else the default cover; rounded either way.
        QFETCH(QString, albumId);
        QFETCH(bool, cover);
        QQmlComponent component(_ui->view().engine());
        // The component is built from text, so it has no file of its own; the URL names it in
        // error messages and is the base for relative paths.
        component.setData(QByteArrayLiteral("import QtQuick\nimport Orvelle\n"
                                            "LibraryLeadingIcon {}"),
                          QUrl(QStringLiteral("qrc:/Orvelle/qml/test/Icon.qml")));
        // The album id is set while the icon is being created, so its bindings start with it and
        // not with an empty id first. A failed creation gives null, and errorString() then says
        // why.
        std::unique_ptr<QObject> icon(component.createWithInitialProperties({{"albumId", albumId}}));
        QVERIFY2(icon, qPrintable(component.errorString()));
        // A QPointer turns null when its object is destroyed, which is what the last check of this
        // test reads; a plain pointer could not tell.
        QPointer<QObject> artwork = icon->property("artwork").value<QObject *>();
        QVERIFY(artwork);
        auto *image = icon->findChild<QObject *>(QStringLiteral("leadingCoverImage"));
        QCOMPARE(image->property("radius").toReal(), 8.0);
        if (cover) {
            // The cover is loaded in the background, so the test waits for it. The picture then
            // comes from a local file and not straight from the server.
            QTRY_VERIFY(icon->property("coverShown").toBool());
            QVERIFY(image->property("source").toUrl().isLocalFile());
        } else {
            // The default cover is also what shows while nothing has loaded, so the test waits for
            // the failed state first; otherwise the next check could pass before the load had
            // ended.
            QTRY_COMPARE(artwork->property("kind").toInt(), 3); // ArtworkState.Error
            QCOMPARE(image->property("source").toUrl().fileName(), QStringLiteral("default-cover.png"));
        }
        // The icon's holder goes with it.
        icon.reset();
        // Polled, which leaves room for a deletion that happens only when events are next handled.
        QTRY_VERIFY(!artwork);
    }

    void lateAnswersTouchNothingGone() {
        // The page, its sheet and the dialog are gone before the server answers the rename.
        showLocation(QStringLiteral("/library"));
        _ui->router().push(QStringLiteral("/library/folder-rock"));
        QTRY_VERIFY(rowNamed(QStringLiteral("Loud")));
        pressAndHold(row(QStringLiteral("Loud")));
        QTRY_VERIFY(opened(QStringLiteral("playlistOptionsSheet")));
        tap(QStringLiteral("renamePlaylistItem"));
        QTRY_VERIFY(opened(QStringLiteral("renamePlaylistDialog")));
        // 800 ms are enough to confirm the dialog and pop the page while the rename is still
        // unanswered.
        _server.injectFault(QJsonObject{{"path", "/api/users/*/playlists/*/rename"}, {"delayMs", 800}});
        _ui->type(QStringLiteral("Louder"));
        tap(QStringLiteral("renameConfirm"));
        // Pops the page straight through the router, with dialog and sheet still open over it, and
        // does not wait for either to close.
        QVERIFY(_ui->router().pop());
        QTRY_VERIFY(!_ui->object(QStringLiteral("playlistOptionsSheet")));
        QTRY_VERIFY(onServer(QStringLiteral("Louder"), false));
        QTRY_COMPARE(_ui->app().playlistsCubit().kind(), PlaylistsState::Kind::Loaded);
        // Lets the late answer reach whatever still listens for it. A script error from a
        // destroyed object would be logged now and fail the test through the pattern set in
        // init().
        _ui->waitFrames(3);
        QCOMPARE(_ui->topLocation(), QStringLiteral("/library"));
    }

    // Last, as the server forgets every token: a 401 to a request made with the stored login shows
    // one banner, the login stays, and "Log in again" asks only for the password.
    void expiredLoginIsNoticed() {
        // A program that has not yet heard a 401 (the table above made one).
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        startLoggedIn(QStringLiteral("expired"));
        showLocation(QStringLiteral("/library"));
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
        // Checked before the tokens go, so the banner seen later can only come from the refused
        // request.
        QVERIFY(!shown(QStringLiteral("expiredLoginBanner")));
        _server.revokeTokens();
        // This request carries a token the server no longer knows and brings the 401 that the
        // banner reacts to.
        QCoro::waitFor(_ui->app().playlistsCubit().fetchPlaylists());
        QTRY_VERIFY(shown(QStringLiteral("expiredLoginBanner")));
        QCOMPARE(text(_ui->item(QStringLiteral("expiredLoginText"))),
                 QStringLiteral("Your login has expired"));
        QCOMPARE(text(UiApp::itemIn(_ui->item(QStringLiteral("libraryError")), QStringLiteral("errorCause"))),
                 QStringLiteral("Your login has expired"));
        // The login is kept although the server refuses it, which is why the dialog below can
        // already fill in the user name.
        QVERIFY(_ui->app().authCubit().isAuthenticated());
        _ui->screenshot(QStringLiteral("expired-login.png"));
        _ui->view().resize(720, 560);
        _ui->screenshot(QStringLiteral("expired-login-min.png"));
        _ui->view().resize(1920, 1080);
        _ui->screenshot(QStringLiteral("expired-login-1920.png"));
        _ui->view().resize(1120, 780);

        tap(QStringLiteral("expiredLoginButton"));
        // Fetched with object() and not item(), as a Qt Quick Controls dialog is a popup and not
        // an item. The name field is then searched inside it.
        QObject *dialog = _ui->object(QStringLiteral("expiredLoginDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *name = dialog->findChild<QQuickItem *>(QStringLiteral("usernameField"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), ReferenceServer::testUserName());
        // Typed without clicking a field first, so this also checks that the dialog opens with the
        // password field focused.
        _ui->type(ReferenceServer::testPassword());
        _ui->key(Qt::Key_Return);
        QTRY_VERIFY(!shown(QStringLiteral("expiredLoginBanner")));
        QTRY_VERIFY(_ui->app().authCubit().isAuthenticated());
        // The rows must come back without a fetch by the test, so the new login itself has to lead
        // to a reload.
        QTRY_VERIFY(rowNamed(QStringLiteral("Rock")));
    }

    // Ends the program while the server and the temporary folder it works with still exist.
    void cleanupTestCase() { _ui.reset(); }
};

// Provides main() with the application object that a window needs. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestLibrary)
#include "test_library.moc"
