/*
 * Checks how a PlaylistsCubit loads the tree of folders and playlists and how it changes it, with
 * real requests to a ReferenceServer. A change is refused unless a tree is loaded; once it
 * succeeds, the tree is fetched again, except after adding a song, where the answer itself becomes
 * the tree. A failed change returns its reason and leaves the state alone. The tests read the
 * results from the cubit's state, from the kinds it went through and from the server's request
 * log, which is reset before the step being counted. The server, login and cubit are new for every
 * test and data row.
 */
#include "api_harness.h"

#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/playlists/auth_tree_reloader.h"
#include "app/service/api/playlists/playlists_api.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/api/playlists/playlists_repository.h"

#include <QRegularExpression>

using namespace orvelle;
using namespace orvelle::test;

namespace {

// Prefix of the request paths used below. It must name the user that login() signs in.
const QString userPath = QStringLiteral("/api/users/user-tester");

// Searches depth first, starting with f itself, so the root can be found too. The pointer leads
// into the given tree and is valid only as long as that tree; it is null when no folder has the
// id.
const PlaylistFolder *findFolder(const PlaylistFolder &f, const QString &id) {
    if (f.id == id)
        return &f;
    for (const PlaylistFolder &child : f.folders) {
        if (const PlaylistFolder *found = findFolder(child, id))
            return found;
    }
    return nullptr;
}

// Looks at the folder's own playlists before going down into its subfolders. As with findFolder,
// the result points into the tree and is null when nothing matches.
const Playlist *findPlaylist(const PlaylistFolder &f, const QString &id) {
    for (const Playlist &p : f.playlists) {
        if (p.id == id)
            return &p;
    }
    for (const PlaylistFolder &child : f.folders) {
        if (const Playlist *found = findPlaylist(child, id))
            return found;
    }
    return nullptr;
}

} // namespace

class TestPlaylists : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // The temporary directory lasts for all tests, so each init() takes a new settings file:
    // s1.json, s2.json and so on. No test can then pick up the stored login of an earlier one.
    int _places = 0;
    // Pointers, so that init() can rebuild the whole chain and cleanup() can take it down in a
    // chosen order.
    std::unique_ptr<ReferenceServer> _server;
    std::unique_ptr<ApiHarness> _h;
    std::unique_ptr<PlaylistsApi> _api;
    std::unique_ptr<PlaylistsRepository> _repository;
    std::unique_ptr<PlaylistsCubit> _cubit;

    // Runs one change operation of the state holder by name.
    std::optional<QString> run(const QString &op) {
        // The result is empty on success and otherwise holds the reason for the refusal. The ids
        // name entries of the server's test data, and later checks rely on the arguments used
        // here, such as the name "Louder" or the target "folder-empty".
        PlaylistsCubit &c = *_cubit;
        if (op == QLatin1String("createPlaylist"))
            return QCoro::waitFor(c.createPlaylist(QStringLiteral("New"), QStringLiteral("folder-rock")));
        if (op == QLatin1String("createFolder"))
            return QCoro::waitFor(c.createFolder(QStringLiteral("New"), QStringLiteral("folder-rock")));
        if (op == QLatin1String("renamePlaylist"))
            return QCoro::waitFor(c.renamePlaylist(QStringLiteral("pl-loud"), QStringLiteral("Louder")));
        if (op == QLatin1String("renameFolder"))
            return QCoro::waitFor(c.renameFolder(QStringLiteral("folder-rock"), QStringLiteral("Stone")));
        if (op == QLatin1String("movePlaylist"))
            return QCoro::waitFor(c.movePlaylist(QStringLiteral("pl-loud"), QStringLiteral("folder-empty")));
        if (op == QLatin1String("moveFolder"))
            return QCoro::waitFor(
                c.moveFolder(QStringLiteral("folder-classics"), QStringLiteral("folder-empty")));
        if (op == QLatin1String("deletePlaylist"))
            return QCoro::waitFor(c.deletePlaylist(QStringLiteral("pl-loud")));
        if (op == QLatin1String("deleteFolder"))
            return QCoro::waitFor(c.deleteFolder(QStringLiteral("folder-empty")));
        if (op == QLatin1String("addSongToPlaylist"))
            return QCoro::waitFor(
                c.addSongToPlaylist(QStringLiteral("pl-empty"), QStringLiteral("song-ogg")));
        if (op == QLatin1String("removeSongFromPlaylist"))
            return QCoro::waitFor(
                c.removeSongFromPlaylist(QStringLiteral("pl-loud"), QStringLiteral("song-mp3-vbr")));
        // Ends the process, so a mistyped name cannot pass as a result, and no return value is
        // needed after it.
        qFatal("unknown operation");
    }

    // Each name must have a branch in run(). The data functions build their rows from this list,
    // but changeMessages_data() has a table of its own that needs the same entry.
    static QStringList allOperations() {
        return {QStringLiteral("createPlaylist"),    QStringLiteral("createFolder"),
                QStringLiteral("renamePlaylist"),    QStringLiteral("renameFolder"),
                QStringLiteral("movePlaylist"),      QStringLiteral("moveFolder"),
                QStringLiteral("deletePlaylist"),    QStringLiteral("deleteFolder"),
                QStringLiteral("addSongToPlaylist"), QStringLiteral("removeSongFromPlaylist")};
    }

    // Returns once the cubit has its tree or its error. It does not check which, so callers that
    // need a tree look at the state themselves.
    void fetch() { QCoro::waitFor(_cubit->fetchPlaylists()); }

    // Fetches of the whole tree the server has seen since the log was last reset.
    int treeFetches() {
        int n = 0;
        // Creating a folder is a POST to this same path, so only the GET entries count. Each
        // comparison adds 0 or 1.
        for (const QJsonValue &e : requestsTo(*_server, userPath + QStringLiteral("/folders")))
            n += e.toObject().value(QStringLiteral("method")) == QLatin1String("GET");
        return n;
    }

private Q_SLOTS:
    // A fresh server per test: the changes of one must not show in the next.
    void init() {
        _server = std::make_unique<ReferenceServer>();
        QVERIFY2(_server->start(), qPrintable(_server->errorString()));
        _h = std::make_unique<ApiHarness>(
            LoginPlace{_tmp.filePath(QStringLiteral("s%1.json").arg(++_places))}, _server->baseUrl());
        QVERIFY(_h->login());
        _api = std::make_unique<PlaylistsApi>(*_h->http);
        _repository = std::make_unique<PlaylistsRepository>(*_api, *_h->auth);
        _cubit = std::make_unique<PlaylistsCubit>(*_repository);
        // Drops what the login sent, so a test that counts requests starts from zero.
        _server->resetRequestLog();
    }
    void cleanup() {
        // Goes from the top layer down, as each object refers to the one below it. The server is
        // last, so it is still there during the logout.
        _cubit.reset();
        _repository.reset();
        _api.reset();
        // There is no harness when init() left at the server check, which comes before the harness
        // is made.
        if (_h)
            QCoro::waitFor(_h->auth->logout());
        _h.reset();
        _server.reset();
    }

    void fetchLoadsTheTree() {
        QCOMPARE(_cubit->kindName(), QStringLiteral("PlaylistsInitial"));
        KindRecorder rec(*_cubit);
        fetch();
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("PlaylistsLoading"), QStringLiteral("PlaylistsLoaded")}));
        // A copy of the tree, so the pointers found in it do not depend on the cubit's later
        // states.
        const PlaylistFolder root = *_cubit->state()->rootFolder();
        QCOMPARE(root.id, ReferenceServer::testRootFolderId());
        QCOMPARE(root.folders.size(), 2);
        QCOMPARE(root.playlists.size(), 3);
        QVERIFY(findPlaylist(root, QStringLiteral("pl-old-gold")));
        // What QML reads.
        QCOMPARE(_cubit->rootFolderValue().value<PlaylistFolder>().id, root.id);
        QCOMPARE(_cubit->folderById(QStringLiteral("folder-classics")).value<PlaylistFolder>().name,
                 QStringLiteral("Classics"));
        // An unknown id gives an invalid variant and not an empty folder, so QML can tell the two
        // apart.
        QVERIFY(!_cubit->folderById(QStringLiteral("nowhere")).isValid());
    }

    void fetchFailures_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QString>("expected"); // whole, or its start when it ends in "…"
        // "Error parsing: " stands before every failure of the tree fetch, also when the server
        // answered with an error status or closed the connection.
        QTest::newRow("500") << QJsonObject{{"status", 500}}
                             << "Exception: Exception: Error parsing: HTTP 500 Internal Server Error";
        QTest::newRow("closed") << QJsonObject{{"close", true}} << "Exception: Exception: Error parsing: …";
        QTest::newRow("cut body") << QJsonObject{{"truncate", true}}
                                  << "Exception: Exception: Error parsing: …";
        QTest::newRow("malformed") << QJsonObject{{"malformedJson", true}}
                                   << "Exception: Exception: Error parsing: Invalid JSON…";
        // A number is not turned into text: an ID of 5 is an error and not the id "5".
        QTest::newRow("not a folder")
            << QJsonObject{{"status", 200}, {"body", QJsonObject{{"ID", 5}, {"Name", "x"}}}}
            << "Exception: Exception: Error parsing: PlaylistFolder: \"ID\" must be a "
               "string, found a number";
        // Valid JSON with status 200 is still refused when its top level is not an object.
        QTest::newRow("array")
            << QJsonObject{{"status", 200}, {"body", QJsonArray()}}
            << "Exception: Exception: Error parsing: PlaylistFolder: the answer is not a JSON object";
    }

    void fetchFailures() {
        QFETCH(QJsonObject, rule);
        QFETCH(QString, expected);
        // The rule names no method. That is enough here, as the fetch is the only request to this
        // path in the test.
        _server->injectFault(fault(userPath + QStringLiteral("/folders"), rule));
        fetch();
        QCOMPARE(_cubit->kindName(), QStringLiteral("PlaylistsError"));
        if (expected.endsWith(QStringLiteral("…")))
            QVERIFY2(_cubit->message().startsWith(expected.chopped(1)), qPrintable(_cubit->message()));
        else
            QCOMPARE(_cubit->message(), expected);
    }

    void notLoggedIn() {
        // Logs out the auth object that the repository already uses, so the login is looked up at
        // the time of the fetch and not when the cubit was made.
        QCoro::waitFor(_h->auth->logout());
        fetch();
        QCOMPARE(_cubit->kindName(), QStringLiteral("PlaylistsError"));
        QCOMPARE(_cubit->message(), QStringLiteral("Exception: User not logged in"));
        // Neither the logout nor the refused fetch sends anything.
        QCOMPARE(_server->requestLog().size(), 0);
    }

    void changeMessages_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QString>("expected"); // whole, or its start when it ends in "…"

        // The path is relative to userPath. "failed" starts the text for a success status that the
        // operation does not accept, and wrongStatus is such a status; "error" starts the text for
        // all other failures.
        struct Op {
            const char *name, *method, *path, *failed, *error;
            int wrongStatus;
        };
        // The order must match answersWithTree below, which is read with the same index.
        const Op ops[] = {
            {"createPlaylist", "POST", "/playlists",
             "Failed to create playlist: ", "Error creating playlist: ", 200},
            {"createFolder", "POST", "/folders",
             "Failed to create playlist folder: ", "Error creating playlist folder: ", 200},
            {"renamePlaylist", "PATCH", "/playlists/pl-loud/rename",
             "Failed to rename playlist: ", "Error renaming playlist: ", 201},
            {"renameFolder", "PATCH", "/folders/folder-rock/rename",
             "Failed to rename folder: ", "Error renaming folder: ", 202},
            {"movePlaylist", "PATCH", "/playlists/pl-loud/move",
             "Failed to move playlist: ", "Error moving playlist: ", 204},
            {"moveFolder", "PATCH", "/folders/folder-classics/move",
             "Failed to move folder: ", "Error moving folder: ", 201},
            {"deletePlaylist", "DELETE", "/playlists/pl-loud",
             "Failed to delete playlist: ", "Error deleting playlist: ", 202},
            {"deleteFolder", "DELETE", "/folders/folder-empty",
             "Failed to delete folder: ", "Error deleting folder: ", 201},
            {"addSongToPlaylist", "POST", "/playlists/pl-empty/songs",
             "Failed to add song: ", "Error adding song to playlist: ", 201},
            {"removeSongFromPlaylist", "DELETE", "/playlists/pl-loud/songs/song-mp3-vbr",
             "Failed to remove song: ", "Error removing song from playlist: ", 202},
        };
        // False for the two deletions and for removing a song. Their rows leave out the two cases
        // with a bad body, as these operations are not expected to read a folder from the answer.
        const bool answersWithTree[] = {true, true, true, true, true, true, false, false, true, false};
        int i = 0;
        for (const Op &op : ops) {
            const QString name = QLatin1String(op.name);
            const QString prefix = QStringLiteral("Exception: ");
            // For createPlaylist this expects "Exception: Failed to create playlist: 200". The
            // prefix stands once here, while a failed tree fetch carries it twice.
            QTest::addRow("%s wrong status", op.name)
                << name << op.method << op.path << QJsonObject{{"status", op.wrongStatus}}
                << prefix + QLatin1String(op.failed) + QString::number(op.wrongStatus);
            QTest::addRow("%s 404", op.name)
                << name << op.method << op.path << QJsonObject{{"status", 404}}
                << prefix + QLatin1String(op.error) + QStringLiteral("HTTP 404 Not Found");
            QTest::addRow("%s refused mid-way", op.name)
                << name << op.method << op.path << QJsonObject{{"close", true}}
                << prefix + QLatin1String(op.error) + QStringLiteral("…");
            if (answersWithTree[i]) {
                // The body is read only after the status has been accepted, so the row must use
                // the right one: 201 for createPlaylist and createFolder, 200 for the others,
                // including addSongToPlaylist although it is a POST.
                const int ok =
                    QByteArray(op.method) == "POST" && name != QLatin1String("addSongToPlaylist") ? 201 : 200;
                // The ID is fine and "Name" is left out, so the text shows that reading got past
                // the first key.
                QTest::addRow("%s body not a folder", op.name)
                    << name << op.method << op.path
                    << QJsonObject{{"status", ok}, {"body", QJsonObject{{"ID", "x"}}}}
                    << prefix + QLatin1String(op.error) +
                           QStringLiteral("PlaylistFolder: \"Name\" must be a string, found missing");
                QTest::addRow("%s malformed body", op.name)
                    << name << op.method << op.path << QJsonObject{{"malformedJson", true}}
                    << prefix + QLatin1String(op.error) + QStringLiteral("Invalid JSON…");
            }
            // Also counts the operations without body rows. Inside the if above, the index would
            // fall behind the table after the first deletion.
            ++i;
        }
    }

    void changeMessages() {
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, rule);
        QFETCH(QString, expected);

        // The tree must be loaded before the fault is set, because a change without a tree is
        // refused before any request is sent.
        fetch();
        const auto loaded = _cubit->state();
        QCOMPARE(loaded->kind(), PlaylistsState::Kind::Loaded);
        // Ties the fault to the operation's own request. Without it, the rule for createFolder
        // would also match a GET of the tree, which has the same path.
        rule.insert(QStringLiteral("method"), method);
        _server->injectFault(fault(userPath + path, rule));
        _server->resetRequestLog();

        const std::optional<QString> reason = run(op);
        // An empty result would mean success, and the lines below read the text without a further
        // check.
        QVERIFY(reason);
        if (expected.endsWith(QStringLiteral("…")))
            QVERIFY2(reason->startsWith(expected.chopped(1)), qPrintable(*reason));
        else
            QCOMPARE(*reason, expected);
        // The tree stays as it was and is not fetched again.
        QCOMPARE(_cubit->state(), loaded);
        QCOMPARE(treeFetches(), 0);
    }

    void successfulChangesFetchTheTreeAgain_data() {
        QTest::addColumn<QString>("op");
        for (const QString &op : allOperations()) {
            // Left out because it makes no second fetch; addingASongTakesTheAnswerAsTheTree()
            // covers it.
            if (op != QLatin1String("addSongToPlaylist"))
                QTest::newRow(qPrintable(op)) << op;
        }
    }

    void successfulChangesFetchTheTreeAgain() {
        QFETCH(QString, op);
        fetch();
        _server->resetRequestLog();
        KindRecorder rec(*_cubit);
        // The operation returns only after the new tree is in, which is why the kinds and the tree
        // can be compared at once without waiting.
        QCOMPARE(run(op), std::nullopt);
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("PlaylistsLoading"), QStringLiteral("PlaylistsLoaded")}));
        QCOMPARE(treeFetches(), 1);

        const PlaylistFolder root = *_cubit->state()->rootFolder();
        // Each operation is checked by its effect on the fetched tree. playlists.value(0) and
        // folders.value(0) give a default entry for an empty list, so a move that did nothing
        // fails the comparison. A created entry is expected last in folder-rock, and pl-loud has
        // no songs left after losing one.
        if (op == QLatin1String("renamePlaylist"))
            QCOMPARE(findPlaylist(root, QStringLiteral("pl-loud"))->name, QStringLiteral("Louder"));
        else if (op == QLatin1String("renameFolder"))
            QCOMPARE(findFolder(root, QStringLiteral("folder-rock"))->name, QStringLiteral("Stone"));
        else if (op == QLatin1String("movePlaylist"))
            QCOMPARE(findFolder(root, QStringLiteral("folder-empty"))->playlists.value(0).id,
                     QStringLiteral("pl-loud"));
        else if (op == QLatin1String("moveFolder"))
            QCOMPARE(findFolder(root, QStringLiteral("folder-empty"))->folders.value(0).id,
                     QStringLiteral("folder-classics"));
        else if (op == QLatin1String("deletePlaylist"))
            QVERIFY(!findPlaylist(root, QStringLiteral("pl-loud")));
        else if (op == QLatin1String("deleteFolder"))
            QVERIFY(!findFolder(root, QStringLiteral("folder-empty")));
        else if (op == QLatin1String("removeSongFromPlaylist"))
            QVERIFY(findPlaylist(root, QStringLiteral("pl-loud"))->songs.isEmpty());
        else if (op == QLatin1String("createPlaylist"))
            QCOMPARE(findFolder(root, QStringLiteral("folder-rock"))->playlists.last().name,
                     QStringLiteral("New"));
        else if (op == QLatin1String("createFolder"))
            QCOMPARE(findFolder(root, QStringLiteral("folder-rock"))->folders.last().name,
                     QStringLiteral("New"));
    }

    void creationAtTheRootSendsRootIdAndFreshUuid() {
        fetch();
        // Called without a folder, so the cubit has to fill in the root's id from the loaded tree.
        QCOMPARE(QCoro::waitFor(_cubit->createPlaylist(QStringLiteral("Top"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(_cubit->createFolder(QStringLiteral("Top folder"))), std::nullopt);
        const QJsonArray playlists = requestsTo(*_server, userPath + QStringLiteral("/playlists"));
        QJsonArray folders;
        for (const QJsonValue &e : requestsTo(*_server, userPath + QStringLiteral("/folders"))) {
            // Both creations fetch the tree again through a GET on this path; only the POST is the
            // creation.
            if (e.toObject().value(QStringLiteral("method")) == QLatin1String("POST"))
                folders.append(e);
        }
        QCOMPARE(playlists.size(), 1);
        QCOMPARE(folders.size(), 1);
        // Lower case and without braces. The 4 opening the third group is the UUID version, and 8,
        // 9, a or b opening the fourth is its variant.
        const QRegularExpression uuidV4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QStringList ids;
        // The playlist's request comes first and the folder's second, so ids[0] is the playlist
        // and ids[1] the folder in the checks below.
        for (const QJsonValue &e : QJsonArray{playlists[0], folders[0]}) {
            const QJsonObject body = e.toObject().value(QStringLiteral("body")).toObject();
            QCOMPARE(body.value(QStringLiteral("parent_folder_id")).toString(),
                     ReferenceServer::testRootFolderId());
            QVERIFY2(uuidV4.match(body.value(QStringLiteral("id")).toString()).hasMatch(),
                     qPrintable(body.value(QStringLiteral("id")).toString()));
            QCOMPARE(e.toObject().value(QStringLiteral("contentType")).toString(),
                     QStringLiteral("application/json"));
            ids.append(body.value(QStringLiteral("id")).toString());
        }
        // Both could match the pattern and still be the same id; each creation must draw its own.
        QVERIFY(ids[0] != ids[1]);
        const PlaylistFolder root = *_cubit->state()->rootFolder();
        // The client chooses the id and the server keeps it, so the new entries are found under
        // the ids that were sent.
        QVERIFY(findPlaylist(root, ids[0]));
        QVERIFY(findFolder(root, ids[1]));
    }

    void addingASongTakesTheAnswerAsTheTree() {
        fetch();
        _server->resetRequestLog();
        KindRecorder rec(*_cubit);
        QCOMPARE(
            QCoro::waitFor(_cubit->addSongToPlaylist(QStringLiteral("pl-empty"), QStringLiteral("song-ogg"))),
            std::nullopt);
        // There is no PlaylistsLoading in between: the old tree stays in place until the answer
        // replaces it.
        QCOMPARE(rec.kinds, QStringList{QStringLiteral("PlaylistsLoaded")});
        QCOMPARE(treeFetches(), 0);
        const Playlist *p = findPlaylist(*_cubit->state()->rootFolder(), QStringLiteral("pl-empty"));
        QVERIFY(p);
        QCOMPARE(p->songs.size(), 1);
        QCOMPARE(p->songs[0].id, QStringLiteral("song-ogg"));
        const QJsonArray sent = requestsTo(*_server, userPath + QStringLiteral("/playlists/pl-empty/songs"));
        // Compares the whole body, so an extra key would fail as well.
        QCOMPARE(sent[0].toObject().value(QStringLiteral("body")).toObject(),
                 QJsonObject({{QStringLiteral("song_id"), QStringLiteral("song-ogg")}}));
    }

    // An id is one path segment whatever it holds: it can neither reach another endpoint ("/")
    // nor climb out of its own ("..").
    void idsStayOnePathSegment_data() {
        QTest::addColumn<QString>("id");
        // Put into the path unescaped, this would turn the deletion of a playlist into a DELETE of
        // /playlists/pl-loud/songs/song-mp3-vbr, the request that removes a song, and it would
        // succeed.
        QTest::newRow("slashes") << QStringLiteral("pl-loud/songs/song-mp3-vbr");
        // With a raw "?" the end would be cut off as a query, leaving the same path as in the row
        // above.
        QTest::newRow("query") << QStringLiteral("pl-loud/songs/song-mp3-vbr?x=1");
        // Resolved as a path step, DELETE /playlists/.. would address the user instead of a
        // playlist.
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void idsStayOnePathSegment() {
        QFETCH(QString, id);
        fetch();
        const Playlist *before = findPlaylist(*_cubit->state()->rootFolder(), QStringLiteral("pl-loud"));
        QVERIFY(before);
        // The number is kept because the next fetch replaces the tree that "before" points into.
        const qsizetype songs = before->songs.size();
        // With no songs to begin with, the comparison at the end could not show a removal.
        QVERIFY(songs > 0);

        QVERIFY(QCoro::waitFor(_cubit->deletePlaylist(id)).has_value());
        // A refused change does not refresh the tree, so it is fetched here to see what the server
        // really holds.
        fetch();
        const Playlist *after = findPlaylist(*_cubit->state()->rootFolder(), QStringLiteral("pl-loud"));
        QVERIFY(after);
        QCOMPARE(after->songs.size(), songs);
    }

    void guardsRefuseWithoutARequest_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("state");
        // Three states with ten operations each give 30 rows, none of them with a loaded tree.
        for (const QString &state :
             {QStringLiteral("initial"), QStringLiteral("error"), QStringLiteral("loading")}) {
            for (const QString &op : allOperations())
                QTest::addRow("%s while %s", qPrintable(op), qPrintable(state)) << op << state;
        }
    }

    void guardsRefuseWithoutARequest() {
        QFETCH(QString, op);
        QFETCH(QString, state);
        // Holds the running fetch in the "loading" rows and is empty in the others.
        std::optional<QCoro::Task<void>> slowFetch;
        if (state == QLatin1String("error")) {
            _server->injectFault(fault(userPath + QStringLiteral("/folders"), {{"status", 500}}));
            fetch();
        } else if (state == QLatin1String("loading")) {
            // The delay keeps the fetch open while the operation runs. Calling fetchPlaylists()
            // already puts the cubit in its loading state, before the task is waited for.
            _server->injectFault(fault(userPath + QStringLiteral("/folders"), {{"delayMs", 400}}));
            slowFetch.emplace(_cubit->fetchPlaylists());
        }
        const auto before = _cubit->state();

        // Adding a song has a refusal text of its own; the other nine operations share one.
        const QString expected = op == QLatin1String("addSongToPlaylist")
                                     ? QStringLiteral("List not loaded")
                                     : QStringLiteral("Library not loaded");
        QCOMPARE(run(op), std::optional<QString>(expected));
        QCOMPARE(_cubit->state(), before);
        // The fetch must end before the log is counted, as its request may not have arrived yet,
        // and before cleanup() destroys the cubit it works on.
        if (slowFetch)
            QCoro::waitFor(std::move(*slowFetch));
        // Nothing reached the server but the fetch that set the state up.
        const QJsonArray log = _server->requestLog();
        // The "error" and "loading" rows made one fetch each. The next check shows that this one
        // request was the GET of the tree.
        QCOMPARE(log.size(), state == QLatin1String("initial") ? 0 : 1);
        QCOMPARE(treeFetches(), log.size());
    }

    void anOlderFetchNeverReplacesANewerOne() {
        // The first fetch answers late and with a failure; the second answers at once.
        _server->injectFault(
            fault(userPath + QStringLiteral("/folders"), {{"status", 500}, {"delayMs", 500}}));
        KindRecorder rec(*_cubit);
        QCoro::Task<void> first = _cubit->fetchPlaylists();
        // Makes sure that the first fetch takes the fault. If the second took it, the test would
        // no longer show an old answer arriving after a new one.
        QTRY_COMPARE(treeFetches(), 1); // the slow one is the first to arrive
        QCoro::Task<void> second = _cubit->fetchPlaylists();
        QCoro::waitFor(std::move(second));
        QCOMPARE(_cubit->kindName(), QStringLiteral("PlaylistsLoaded"));
        QCoro::waitFor(std::move(first));
        QCOMPARE(_cubit->kindName(), QStringLiteral("PlaylistsLoaded"));
        // Each fetch announces itself with PlaylistsLoading, but only the newer one adds an end
        // state. The late 500 leaves no entry at all.
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("PlaylistsLoading"), QStringLiteral("PlaylistsLoading"),
                              QStringLiteral("PlaylistsLoaded")}));
    }

    void authenticationKindChangesReloadTheTree() {
        // init() has logged in already. The test needs to start logged out to see the whole way
        // through the login.
        QCoro::waitFor(_h->auth->logout());
        AuthCubit auth(*_h->auth);
        // From here on the tree is reloaded by changes of the auth state alone; the test does not
        // call fetch().
        AuthTreeReloader reloader(auth, *_cubit);
        KindRecorder rec(*_cubit);
        QStringList messages;
        // Takes the message at each state change, as a later state would replace it.
        connect(_cubit.get(), &PlaylistsCubit::stateChanged, this,
                [&] { messages.append(_cubit->message()); });

        // Initial → loading → authenticated: two reloads; the first finds no login yet.
        QCoro::waitFor(auth.login(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
        // The reloads may go on after login() has returned, so the test waits for them: two
        // reloads with two states each make 4.
        QTRY_COMPARE(rec.kinds.size(), 4);
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("PlaylistsLoading"), QStringLiteral("PlaylistsError"),
                              QStringLiteral("PlaylistsLoading"), QStringLiteral("PlaylistsLoaded")}));
        // Index 1 is the PlaylistsError in the list above, from the reload that started before the
        // login was done.
        QCOMPARE(messages[1], QStringLiteral("Exception: User not logged in"));

        // Authenticated → initial: one reload.
        rec.kinds.clear();
        QCoro::waitFor(auth.logout());
        // Logging out reloads too. With no login this fetch ends in an error, which replaces the
        // previous user's tree.
        QTRY_COMPARE(rec.kinds.size(), 2);
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("PlaylistsLoading"), QStringLiteral("PlaylistsError")}));

        // Initial replaced by initial: no reload.
        rec.kinds.clear();
        // The auth state is set again but its kind stays AuthInitial, and the reloader reacts only
        // to a change of kind.
        QCoro::waitFor(auth.logout());
        QCOMPARE(auth.kindName(), QStringLiteral("AuthInitial"));
        QCOMPARE(rec.kinds, QStringList());
    }
};

// No GUI application is needed: the values meant for QML are read through the cubit in C++.
QTEST_GUILESS_MAIN(TestPlaylists)
#include "test_playlists.moc"
