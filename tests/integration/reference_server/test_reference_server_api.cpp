// End-to-end checks of the reference server's music API: the peer the client tests rely on.

#include "reference_server_process.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

using orvelle::test::ReferenceServer;
using orvelle::test::ServerReply;

namespace {

// Serialises a request body in compact form. It takes an object only, so the rows in login_data
// that need a malformed body or a top-level array write their bytes by hand.
QByteArray toJson(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Gives a random version 4 UUID in lower-case hex with dashes and no braces. The server accepts
// that form for ids chosen by the client; creation_data turns the same id into upper case to get a
// 400.
QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Every folder and playlist id found in a tree, depth first.
void collect(const QJsonObject &folder, QStringList *folders, QStringList *playlists) {
    // The folder's own id goes in before its children, so the root is first in the list. The tests
    // compare whole lists and depend on that order.
    folders->append(folder.value(QLatin1String("ID")).toString());
    // A missing key or a value that is not an array reads as an empty array, so a folder without
    // playlists adds nothing and a folder without sub-folders ends the recursion.
    for (const QJsonValue &p : folder.value(QLatin1String("Playlists")).toArray())
        playlists->append(p.toObject().value(QLatin1String("ID")).toString());
    for (const QJsonValue &f : folder.value(QLatin1String("Folders")).toArray())
        collect(f.toObject(), folders, playlists);
}

// Searches depth first from the given folder, which is itself a candidate, and returns a copy of
// the first match with its whole subtree. An empty object means that no folder has this id.
QJsonObject findFolder(const QJsonObject &folder, const QString &id) {
    if (folder.value(QLatin1String("ID")).toString() == id)
        return folder;
    for (const QJsonValue &f : folder.value(QLatin1String("Folders")).toArray()) {
        const QJsonObject found = findFolder(f.toObject(), id);
        // A folder found by a non-empty id holds at least its ID key, so an empty result can only
        // mean that this branch has no match and the next sibling must be tried.
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Keeps the order of the array, so callers can check sorting and position as well as membership.
// An item without an ID gives an empty string instead of being dropped, which keeps the list as
// long as the array.
QStringList ids(const QJsonArray &items) {
    QStringList out;
    for (const QJsonValue &v : items)
        out.append(v.toObject().value(QLatin1String("ID")).toString());
    return out;
}

// Recognises the JSON error shape: an object with a string under "message". The prefix test lets a
// charset follow the content type. The status is not looked at, so callers check it separately.
bool isMessage(const ServerReply &reply) {
    return reply.header("content-type").startsWith("application/json") &&
           reply.json().object().value(QLatin1String("message")).isString();
}

} // namespace

// Each test talks over HTTP to a server started just for it. Qt Test runs init and cleanup around
// every test function and again around every data row, so changes made by one row never reach the
// next. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestReferenceServerApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void parallelServersPickTheirOwnPorts();
    void login_data();
    void login();
    void userScopedPathsCheckTheToken_data();
    void userScopedPathsCheckTheToken();
    void treeHasTheLibraryShape();
    void creation_data();
    void creation();
    void renameMoveAndAddSongAnswerTheWholeTree();
    void movingAFolderBelowItselfIsRefused();
    void deletions();
    void playlistContents();
    void search_data();
    void search();
    void openEndpointsNeedATokenOnlyWhenRequired_data();
    void openEndpointsNeedATokenOnlyWhenRequired();
    void infoIsConfigurable();
    void mailsAreStoredOrRejected();
    void downloadsAndCoversServeStoredBytes_data();
    void downloadsAndCoversServeStoredBytes();
    void requestLogShowsHeadersAndQuery();
    void changesCanBeSavedAndReloaded();
    void syntheticLibrary();

private:
    // Sends the fixture's token, so this suits requests that should be authorised. Tests of
    // missing, wrong or foreign tokens call request directly. The path goes through unchanged and
    // may carry a query string.
    ServerReply get(const QString &path) { return _server->request("GET", path, {}, _token); }
    // Builds a path below the test user's id. The id does not depend on a running server, so the
    // same path also works against the extra servers that some tests start.
    QString userPath(const QString &rest) const {
        return QStringLiteral("/api/users/") + ReferenceServer::testUserId() + rest;
    }

    // Replaced by init before each test function or row and released by cleanup.
    std::unique_ptr<ReferenceServer> _server;
    // Belongs to the server in _server. Another server instance answers it with 401, so tests that
    // start their own server must log in there first.
    QString _token;
};

void TestReferenceServerApi::init() {
    // The server must be running before the login below can get a token. If a check in init fails,
    // Qt Test does not run the test function, so the tests can take a working server and a token
    // for granted.
    _server = std::make_unique<ReferenceServer>();
    QVERIFY2(_server->start(), qPrintable(_server->errorString()));
    _token = _server->login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    QVERIFY(!_token.isEmpty());
}

void TestReferenceServerApi::cleanup() {
    _server.reset();
}

void TestReferenceServerApi::parallelServersPickTheirOwnPorts() {
    // Runs beside the fixture's server, so both ports are in use at the same time and have to
    // differ.
    ReferenceServer second;
    QVERIFY2(second.start(), qPrintable(second.errorString()));
    QVERIFY(second.port() != 0);
    QVERIFY(second.port() != _server->port());
    QCOMPARE(second.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(second.port()));
    // Each holds its own state: a token from one is unknown to the other.
    QCOMPARE(second.request("GET", userPath(QStringLiteral("/folders")), {}, _token).status, 401);
    // The same token still works on the server that issued it, so the 401 above comes from
    // separate state and not from a token that has gone stale.
    QCOMPARE(get(userPath(QStringLiteral("/folders"))).status, 200);
}

void TestReferenceServerApi::login_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QString user = ReferenceServer::testUserName();
    const QString password = ReferenceServer::testPassword();
    // The statuses split in two: 401 for a well-formed body whose credentials do not match, and
    // 400 for a body that does not hold a username and a password as strings.
    QTest::newRow("right") << toJson({{"username", user}, {"password", password}}) << 200;
    QTest::newRow("wrong password") << toJson({{"username", user}, {"password", password + "x"}}) << 401;
    QTest::newRow("unknown user") << toJson({{"username", "nobody"}, {"password", password}}) << 401;
    // User names are compared with regard to case, so the right password does not help here.
    QTest::newRow("name differs in case")
        << toJson({{"username", user.toUpper()}, {"password", password}}) << 401;
    QTest::newRow("not json") << QByteArray("username=tester") << 400;
    QTest::newRow("array") << QByteArray("[]") << 400;
    QTest::newRow("password missing") << toJson({{"username", user}}) << 400;
    // The number is not converted to the text "5" and then compared, which would give 401. The
    // wrong type already makes the body invalid.
    QTest::newRow("password a number") << toJson({{"username", user}, {"password", 5}}) << 400;
}

void TestReferenceServerApi::login() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Sent without a token, since this request is how a client gets one.
    const ServerReply reply = _server->request("POST", QStringLiteral("/api/users/login"), body);
    QCOMPARE(reply.status, status);
    const QJsonObject o = reply.json().object();
    // A refused login has no id, username or token to check, so the row ends once the error shape
    // is confirmed.
    if (status != 200) {
        QVERIFY(isMessage(reply));
        return;
    }
    QCOMPARE(o.value("id").toString(), ReferenceServer::testUserId());
    QCOMPARE(o.value("username").toString(), ReferenceServer::testUserName());
    const QString token = o.value("token").toString();
    QVERIFY(token.size() >= 32);
    QVERIFY(token != _token); // every login gets its own token, and both stay valid
    // The new token is used first and then, through get, the one from init. A server that kept one
    // token per user would fail the second check.
    QCOMPARE(_server->request("GET", userPath("/folders"), {}, token).status, 200);
    QCOMPARE(get(userPath("/folders")).status, 200);
}

// Reads and writes are mixed, and the write bodies are well formed, so the token or the user id is
// what causes the refusal. The path holds only the part after the user id, because the test puts
// two different users in front of it.
void TestReferenceServerApi::userScopedPathsCheckTheToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("tree") << QByteArray("GET") << QString("/folders") << QByteArray();
    QTest::newRow("playlist") << QByteArray("GET") << QString("/playlists/pl-loud") << QByteArray();
    QTest::newRow("create playlist") << QByteArray("POST") << QString("/playlists")
                                     << toJson({{"name", "x"},
                                                {"id", newId()},
                                                {"parent_folder_id", "folder-rock"}});
    QTest::newRow("rename folder") << QByteArray("PATCH") << QString("/folders/folder-rock/rename")
                                   << toJson({{"name", "x"}});
    QTest::newRow("delete playlist") << QByteArray("DELETE") << QString("/playlists/pl-loud") << QByteArray();
    QTest::newRow("remove song") << QByteArray("DELETE") << QString("/playlists/pl-loud/songs/song-mp3-vbr")
                                 << QByteArray();
}

void TestReferenceServerApi::userScopedPathsCheckTheToken() {
    QFETCH(QByteArray, method);
    QFETCH(QString, rest);
    QFETCH(QByteArray, body);
    const QString mine = userPath(rest);
    // Only the user id differs from the path above. The token sent with it later still belongs to
    // the test user.
    const QString theirs = QStringLiteral("/api/users/") + ReferenceServer::otherUserId() + rest;

    const ServerReply none = _server->request(method, mine, body);
    QCOMPARE(none.status, 401);
    QVERIFY(isMessage(none));
    // An unknown token is treated like a missing one, with 401. The 403 below is for a valid token
    // used on another user's path.
    QCOMPARE(_server->request(method, mine, body, QStringLiteral("not-a-token")).status, 401);
    const ServerReply foreign = _server->request(method, theirs, body, _token);
    QCOMPARE(foreign.status, 403);
    QVERIFY(isMessage(foreign));
    // Refusals change nothing: the tree is as seeded.
    QCOMPARE(get(userPath("/playlists/pl-loud")).status, 200);
    // The playlist check above covers the delete row, and the name checked here covers the rename
    // row. Both reads use the valid token and the test user's own path.
    const QJsonObject rock = findFolder(get(userPath("/folders")).json().object(), "folder-rock");
    QCOMPARE(rock.value("Name").toString(), QStringLiteral("Rock"));
}

void TestReferenceServerApi::treeHasTheLibraryShape() {
    const ServerReply reply = get(userPath("/folders"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.header("content-type").startsWith("application/json"));
    const QJsonObject root = reply.json().object();
    QCOMPARE(root.value("ID").toString(), ReferenceServer::testRootFolderId());
    QCOMPARE(root.value("Name").toString(), QStringLiteral("Library"));
    // Only direct children are listed, and in a fixed order. folder-classics sits deeper, inside
    // folder-rock, so it is absent here and has to be looked up with findFolder.
    QCOMPARE(ids(root.value("Folders").toArray()), (QStringList{"folder-rock", "folder-empty"}));
    QCOMPARE(ids(root.value("Playlists").toArray()),
             (QStringList{"pl-all-formats", "pl-edge-cases", "pl-empty"}));

    const QJsonObject classics = findFolder(root, "folder-classics");
    // QJsonArray::first gives an undefined value for an empty array, and the conversions after it
    // then give empty objects and strings. A missing playlist or song therefore shows up as a
    // failed comparison and not as a crash.
    const QJsonObject oldGold = classics.value("Playlists").toArray().first().toObject();
    QCOMPARE(oldGold.value("PlaylistFolderID").toString(), QStringLiteral("folder-classics"));
    const QJsonObject song = oldGold.value("Songs").toArray().first().toObject();
    QCOMPARE(song.value("ID").toString(), QStringLiteral("song-mp3-cbr"));
    QCOMPARE(song.value("Title").toString(), QStringLiteral("Blue Moon Rising"));
    // The tree embeds the full album in each song, and the artist inside the album, so a client
    // can show a song without further requests.
    const QJsonObject album = song.value("Album").toObject();
    QCOMPARE(album.value("ID").toString(), QStringLiteral("album-blue"));
    QCOMPARE(album.value("Title").toString(), QStringLiteral("Blue Hour"));
    QCOMPARE(album.value("Artist").toObject().value("Name").toString(), QStringLiteral("The Testers"));
    // A song lists its files as an array, each with its own id. Downloads are addressed by this
    // file id and not by the song id.
    const QJsonObject file = song.value("SongFiles").toArray().first().toObject();
    QCOMPARE(file.value("ID").toString(), QStringLiteral("file-mp3-cbr"));
    QCOMPARE(file.value("Format").toString(), QStringLiteral("mp3"));

    // The other user's tree is separate.
    const QString otherToken =
        _server->login(ReferenceServer::otherUserName(), ReferenceServer::otherPassword());
    // Needs the other user's own token, because the test user's token would get 403 on this path.
    const ServerReply other =
        _server->request("GET", "/api/users/" + ReferenceServer::otherUserId() + "/folders", {}, otherToken);
    QCOMPARE(other.json().object().value("ID").toString(), QStringLiteral("folder-root-other"));
}

void TestReferenceServerApi::creation_data() {
    QTest::addColumn<QString>("kind");
    // The id and the name are JSON values rather than strings so that a row can send a number or
    // leave the field out.
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<QJsonValue>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("status");
    // The same ten rows run for both kinds, twenty in all. The kind is also the last part of the
    // request path, and as a prefix it keeps the row names distinct.
    for (const QString kind : {"playlists", "folders"}) {
        const QByteArray k = kind.toUtf8() + ": ";
        QTest::newRow(k + "at the root")
            << kind << QJsonValue(newId()) << QJsonValue("New") << "folder-root-tester" << 201;
        QTest::newRow(k + "in a sub-folder")
            << kind << QJsonValue(newId()) << QJsonValue("New") << "folder-classics" << 201;
        QTest::newRow(k + "id in upper case")
            << kind << QJsonValue(newId().toUpper()) << QJsonValue("New") << "folder-rock" << 400;
        // A well-formed lower-case UUID whose third group starts with 1, which marks version 1. It
        // shows that the version digit is checked and not just the layout.
        QTest::newRow(k + "id not version 4")
            << kind << QJsonValue(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")) << QJsonValue("New")
            << "folder-rock" << 400;
        QTest::newRow(k + "id not a uuid")
            << kind << QJsonValue("pl-new") << QJsonValue("New") << "folder-rock" << 400;
        QTest::newRow(k + "id a number")
            << kind << QJsonValue(42) << QJsonValue("New") << "folder-rock" << 400;
        // Undefined stands for an absent field. creation looks for it and builds the body without
        // the key.
        QTest::newRow(k + "id missing")
            << kind << QJsonValue(QJsonValue::Undefined) << QJsonValue("New") << "folder-rock" << 400;
        // The name is two blanks, not an empty string, so a name made only of blanks counts as
        // empty.
        QTest::newRow(k + "empty name")
            << kind << QJsonValue(newId()) << QJsonValue("  ") << "folder-rock" << 400;
        QTest::newRow(k + "unknown parent")
            << kind << QJsonValue(newId()) << QJsonValue("New") << "folder-nowhere" << 404;
        // Another user's folder gets the same 404 as a folder that does not exist, so the status
        // does not tell the two apart.
        QTest::newRow(k + "parent of another user")
            << kind << QJsonValue(newId()) << QJsonValue("New") << "folder-root-other" << 404;
    }
}

void TestReferenceServerApi::creation() {
    QFETCH(QString, kind);
    QFETCH(QJsonValue, id);
    QFETCH(QJsonValue, name);
    QFETCH(QString, parent);
    QFETCH(int, status);

    QJsonObject body{{"name", name}, {"parent_folder_id", parent}};
    if (!id.isUndefined())
        body.insert("id", id);
    const ServerReply reply = _server->request("POST", userPath("/" + kind), toJson(body), _token);
    QCOMPARE(reply.status, status);
    const QJsonObject tree = get(userPath("/folders")).json().object();
    QStringList folders, playlists;
    collect(tree, &folders, &playlists);
    // The new id has to turn up in the list for its own kind: folders for "folders", playlists for
    // "playlists".
    const QStringList &created = kind == QLatin1String("folders") ? folders : playlists;
    if (status != 201) {
        QVERIFY(isMessage(reply));
        // toString gives an empty string for the number and for the missing id, and those rows
        // pass through the second half. For rows with a string id, the first half checks that the
        // refused item did not enter the tree.
        QVERIFY(!created.contains(id.toString()) || id.toString().isEmpty());
        return;
    }
    // The answer is the whole updated tree, and the new item carries the id the client chose.
    QCOMPARE(reply.json().object(), tree);
    const QJsonObject parentFolder = findFolder(tree, parent);
    const QJsonArray children =
        parentFolder.value(kind == QLatin1String("folders") ? "Folders" : "Playlists").toArray();
    // A new item is appended after its siblings. Created at the root, a folder comes after
    // folder-rock and folder-empty.
    QCOMPARE(ids(children).last(), id.toString());
    QCOMPARE(children.last().toObject().value("Name").toString(), QStringLiteral("New"));

    // The same id a second time is refused.
    const ServerReply again = _server->request("POST", userPath("/" + kind), toJson(body), _token);
    QCOMPARE(again.status, 400);
    QVERIFY(again.json().object().value("message").toString().contains("already in use"));
    // Folders and playlists share one set of ids, so the id just used for one kind is refused for
    // the other as well.
    const QString otherKind = kind == QLatin1String("folders") ? "playlists" : "folders";
    QCOMPARE(_server->request("POST", userPath("/" + otherKind), toJson(body), _token).status, 400);
}

// The steps run on one server and build on each other, so their order matters. For example,
// pl-loud is renamed inside folder-rock first, and its later move is what leaves folder-rock
// without playlists.
void TestReferenceServerApi::renameMoveAndAddSongAnswerTheWholeTree() {
    auto patch = [this](const QString &rest, const QJsonObject &body) {
        return _server->request("PATCH", userPath(rest), toJson(body), _token);
    };
    ServerReply reply = patch("/playlists/pl-loud/rename", {{"name", "Louder"}});
    QCOMPARE(reply.status, 200);
    // Compares the answer with a fresh read of the tree, so the change must be stored and not
    // merely echoed. The comparison ignores the order of keys but not the order of array items.
    QCOMPARE(reply.json().object(), get(userPath("/folders")).json().object());
    QCOMPARE(findFolder(reply.json().object(), "folder-rock")
                 .value("Playlists")
                 .toArray()
                 .first()
                 .toObject()
                 .value("Name"),
             QJsonValue("Louder"));

    reply = patch("/folders/folder-empty/rename", {{"name", "No Longer Empty"}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(findFolder(reply.json().object(), "folder-empty").value("Name").toString(),
             QStringLiteral("No Longer Empty"));

    reply = patch("/playlists/pl-loud/move", {{"parent_folder_id", "folder-empty"}});
    QCOMPARE(reply.status, 200);
    const QJsonObject moved = findFolder(reply.json().object(), "folder-empty");
    QCOMPARE(ids(moved.value("Playlists").toArray()), QStringList{"pl-loud"});
    // A move has to update the playlist's own parent field as well as its place in the tree, or
    // the two would disagree.
    QCOMPARE(moved.value("Playlists").toArray().first().toObject().value("PlaylistFolderID").toString(),
             QStringLiteral("folder-empty"));
    QVERIFY(findFolder(reply.json().object(), "folder-rock").value("Playlists").toArray().isEmpty());

    reply =
        patch("/folders/folder-classics/move", {{"parent_folder_id", ReferenceServer::testRootFolderId()}});
    QCOMPARE(reply.status, 200);
    // A moved folder goes to the end of its new parent's list, just as a new one does.
    QCOMPARE(ids(reply.json().object().value("Folders").toArray()),
             (QStringList{"folder-rock", "folder-empty", "folder-classics"}));

    // Adding a song answers 200 with the whole tree, whereas creating a playlist or folder answers
    // 201.
    reply = _server->request("POST", userPath("/playlists/pl-empty/songs"), toJson({{"song_id", "song-ogg"}}),
                             _token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json().object(), get(userPath("/folders")).json().object());
    // Adding it again leaves one copy.
    reply = _server->request("POST", userPath("/playlists/pl-empty/songs"), toJson({{"song_id", "song-ogg"}}),
                             _token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(ids(get(userPath("/playlists/pl-empty")).json().object().value("Songs").toArray()),
             QStringList{"song-ogg"});

    QCOMPARE(_server
                 ->request("POST", userPath("/playlists/pl-empty/songs"), toJson({{"song_id", "song-none"}}),
                           _token)
                 .status,
             404);
    QCOMPARE(patch("/playlists/pl-nowhere/rename", {{"name", "x"}}).status, 404);
    QCOMPARE(patch("/playlists/pl-other/rename", {{"name", "x"}}).status, 404); // another user's playlist
    // The name is sent under the wrong key, so the required field is missing. That is a bad
    // request, while the unknown playlists above are 404.
    QCOMPARE(patch("/playlists/pl-empty/rename", {{"title", "x"}}).status, 400);
    // The playlist is the user's own but the target folder is not, and again the answer is 404.
    QCOMPARE(patch("/playlists/pl-empty/move", {{"parent_folder_id", "folder-root-other"}}).status, 404);
}

void TestReferenceServerApi::movingAFolderBelowItselfIsRefused() {
    const QJsonObject before = get(userPath("/folders")).json().object();
    // Covers both ways to form a cycle: the folder into itself, and into folder-classics, which
    // lies inside it. Either would cut the subtree off from the root.
    for (const QString target : {"folder-rock", "folder-classics"}) {
        const ServerReply reply = _server->request("PATCH", userPath("/folders/folder-rock/move"),
                                                   toJson({{"parent_folder_id", target}}), _token);
        QCOMPARE(reply.status, 400);
        QVERIFY(isMessage(reply));
    }
    // The root has no place to move to: folder-rock, like every other folder of this user, lies
    // below it.
    QCOMPARE(_server
                 ->request("PATCH", userPath("/folders/folder-root-tester/move"),
                           toJson({{"parent_folder_id", "folder-rock"}}), _token)
                 .status,
             400);
    // Compares the whole tree with the copy taken at the start, so a move that was refused but
    // partly carried out would be noticed.
    QCOMPARE(get(userPath("/folders")).json().object(), before);
}

void TestReferenceServerApi::deletions() {
    ServerReply reply = _server->request("DELETE", userPath("/playlists/pl-empty"), {}, _token);
    QCOMPARE(reply.status, 204);
    QVERIFY(reply.body.isEmpty());
    QCOMPARE(get(userPath("/playlists/pl-empty")).status, 404);
    // Deleting is not silently repeatable: the first call answers 204 and the second 404.
    QCOMPARE(_server->request("DELETE", userPath("/playlists/pl-empty"), {}, _token).status, 404);

    // A folder goes with everything inside it.
    QCOMPARE(_server->request("DELETE", userPath("/folders/folder-rock"), {}, _token).status, 204);
    QCOMPARE(get(userPath("/playlists/pl-old-gold")).status, 404);
    QCOMPARE(get(userPath("/playlists/pl-loud")).status, 404);
    QStringList folders, playlists;
    collect(get(userPath("/folders")).json().object(), &folders, &playlists);
    // folder-classics is gone too, though only its parent was deleted. pl-empty is missing from
    // the playlists because it was removed at the start of this test.
    QCOMPARE(folders, (QStringList{"folder-root-tester", "folder-empty"}));
    QCOMPARE(playlists, (QStringList{"pl-all-formats", "pl-edge-cases"}));
    // The root exists and belongs to the user, so this is a refusal with 400 and not a 404.
    QCOMPARE(_server->request("DELETE", userPath("/folders/folder-root-tester"), {}, _token).status, 400);

    reply = _server->request("DELETE", userPath("/playlists/pl-all-formats/songs/song-flac"), {}, _token);
    QCOMPARE(reply.status, 204);
    QVERIFY(!ids(get(userPath("/playlists/pl-all-formats")).json().object().value("Songs").toArray())
                 .contains("song-flac"));
    // Removing a song twice gives 204 and then 404, unlike adding one twice, which answers 200
    // both times.
    QCOMPARE(
        _server->request("DELETE", userPath("/playlists/pl-all-formats/songs/song-flac"), {}, _token).status,
        404);
}

void TestReferenceServerApi::playlistContents() {
    const ServerReply reply = get(userPath("/playlists/pl-all-formats"));
    QCOMPARE(reply.status, 200);
    const QJsonObject playlist = reply.json().object();
    QCOMPARE(playlist.value("ID").toString(), QStringLiteral("pl-all-formats"));
    QCOMPARE(playlist.value("Name").toString(), QStringLiteral("All Formats"));
    QCOMPARE(playlist.value("PlaylistFolderID").toString(), ReferenceServer::testRootFolderId());
    // The songs come in playlist order, which a client needs for playback, so the exact sequence
    // is compared.
    QCOMPARE(ids(playlist.value("Songs").toArray()),
             (QStringList{"song-wav", "song-flac", "song-mp3-cbr", "song-mp3-vbr", "song-m4a", "song-ogg",
                          "song-no-duration", "song-upper-format"}));
    QCOMPARE(get(userPath("/playlists/pl-empty")).json().object().value("Songs").toArray().size(), 0);
    // The user id in the path is the test user's own, so the token check passes and the foreign
    // playlist is simply not found. A foreign user id in the path would give 403.
    QCOMPARE(get(userPath("/playlists/pl-other")).status, 404);
}

void TestReferenceServerApi::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("title, any case") << "BLUE moon" << QStringList{"song-mp3-cbr"};
    // The expected ids are in the order the server returns them; search compares the lists item by
    // item.
    QTest::newRow("album") << "blue hour" << QStringList{"song-wav", "song-flac", "song-mp3-cbr"};
    QTest::newRow("artist") << "meadow band" << QStringList{"song-mp3-vbr", "song-m4a", "song-ogg"};
    QTest::newRow("title or artist") << "meadow" << QStringList{"song-mp3-vbr", "song-m4a", "song-ogg"};
    // The escape is a capital E with an acute accent, so ignoring case has to work beyond ASCII
    // letters.
    QTest::newRow("non-ASCII, any case") << QStringLiteral("CAF\u00c9") << QStringList{"song-unicode"};
    // If the trailing blanks were trimmed, the query would be "e" and match titles such as "Blue
    // Moon Rising". The empty result shows that they are part of the search text.
    QTest::newRow("blanks are kept") << "e   " << QStringList{};
    QTest::newRow("no match") << "zzz" << QStringList{};
    // An empty query finds nothing; it does not return the whole library.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestReferenceServerApi::search() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QUrlQuery q;
    q.addQueryItem("q", query);
    // Full encoding writes a blank as %20 and non-ASCII letters as percent-encoded UTF-8, so "BLUE
    // moon" is sent as q=BLUE%20moon. The plus sign as a blank is tested separately below.
    const ServerReply reply = get("/api/songs/search?" + q.toString(QUrl::FullyEncoded));
    QCOMPARE(reply.status, 200);
    // Needed for the rows that expect no match: an answer that is not an array would also read as
    // an empty list and pass the comparison below.
    QVERIFY(reply.json().isArray());
    QCOMPARE(ids(reply.json().array()), expected);
    // The order is stable.
    QCOMPARE(get("/api/songs/search?" + q.toString(QUrl::FullyEncoded)).body, reply.body);
    // Form encoding: '+' is a blank.
    if (query == QLatin1String("BLUE moon"))
        QCOMPARE(ids(get("/api/songs/search?q=blue+MOON").json().array()), expected);
}

// These paths hold no user id. The status column is the answer once access is granted: 201 for the
// mail, which is stored, and 200 for the reads.
void TestReferenceServerApi::openEndpointsNeedATokenOnlyWhenRequired_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("search") << QByteArray("GET") << "/api/songs/search?q=blue" << QByteArray() << 200;
    QTest::newRow("info") << QByteArray("GET") << "/api/info" << QByteArray() << 200;
    QTest::newRow("mails") << QByteArray("POST") << "/api/mails"
                           << toJson({{"category", "song"}, {"message", "More jazz"}}) << 201;
    QTest::newRow("download") << QByteArray("GET") << "/api/songs/download/file-wav" << QByteArray() << 200;
    QTest::newRow("cover") << QByteArray("GET") << "/api/images/covers/album-blue/hq" << QByteArray() << 200;
}

void TestReferenceServerApi::openEndpointsNeedATokenOnlyWhenRequired() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // The fixture's server asks for a token on these paths too, so both a missing and an unknown
    // one give 401.
    QCOMPARE(_server->request(method, path, body).status, 401);
    QCOMPARE(_server->request(method, path, body, "wrong").status, 401);
    QCOMPARE(_server->request(method, path, body, _token).status, status);

    // The third option is false here, which lifts the token requirement for these paths. The
    // request below succeeds without any token.
    ReferenceServer open(ReferenceServer::Options{{}, {}, false, {}});
    QVERIFY2(open.start(), qPrintable(open.errorString()));
    QCOMPARE(open.request(method, path, body).status, status);
    // User-scoped paths keep asking for a token.
    QCOMPARE(open.request("GET", userPath("/folders")).status, 401);
}

void TestReferenceServerApi::infoIsConfigurable() {
    const QJsonObject info = get("/api/info").json().object();
    QCOMPARE(info.value("version").toString(), QStringLiteral("1.4.2-reference"));
    QVERIFY(info.value("request_mail_announcement").isString());
    QCOMPARE(info.value("request_mail_categories").toArray(), (QJsonArray{"song", "album", "song_only"}));

    // The given "info" object replaces the old one as a whole and is not merged into it, so the
    // version and the categories vanish from the answer.
    _server->setConfig({{"info", QJsonObject{{"request_mail_announcement", "Only this"}}}});
    const QJsonObject reduced = get("/api/info").json().object();
    QCOMPARE(reduced, (QJsonObject{{"request_mail_announcement", "Only this"}}));
    QVERIFY(!reduced.contains("version"));
    QVERIFY(!reduced.contains("request_mail_categories"));

    // A bad patch is refused as a whole.
    const QJsonObject config =
        _server->setConfig({{"info", QJsonObject{{"version", "2"}}}, {"downloadMode", "fast"}});
    // An empty object signals that the patch was refused. The version change was valid by itself,
    // yet the read below shows that it was not applied either.
    QVERIFY(config.isEmpty());
    QCOMPARE(get("/api/info").json().object(), reduced);
}

void TestReferenceServerApi::mailsAreStoredOrRejected() {
    auto send = [this](const QJsonObject &body) {
        return _server->request("POST", "/api/mails", toJson(body), _token);
    };
    ServerReply reply = send({{"category", "song_only"}, {"message", "  Play more sea shanties  "}});
    QCOMPARE(reply.status, 201);
    const QJsonArray mails = _server->mails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails.first().toObject().value("category").toString(), QStringLiteral("song_only"));
    // The message is stored with its leading and trailing blanks, although one made only of blanks
    // is refused further down.
    QCOMPARE(mails.first().toObject().value("message").toString(),
             QStringLiteral("  Play more sea shanties  "));
    // The body names no user, so the server takes the sender from the token.
    QCOMPARE(mails.first().toObject().value("userId").toString(), ReferenceServer::testUserId());

    QCOMPARE(send({{"category", "poetry"}, {"message", "x"}}).status, 400);
    QCOMPARE(send({{"category", "song"}, {"message", "   "}}).status, 400);
    QCOMPARE(send({{"category", "song"}}).status, 400);

    // While this text is set, a mail that would otherwise be accepted gets a 400 with exactly this
    // message. Setting it to null below opens the endpoint again.
    _server->setConfig({{"mailRejection", "Requests are closed this week"}});
    reply = send({{"category", "song"}, {"message", "Anything"}});
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.json().object(), (QJsonObject{{"message", "Requests are closed this week"}}));
    _server->setConfig({{"mailRejection", QJsonValue::Null}});
    QCOMPARE(send({{"category", "album"}, {"message", "Anything"}}).status, 201);
    // Two of the six mails sent were accepted, the first and the last. The four refused ones left
    // no entry.
    QCOMPARE(_server->mails().size(), 2);
    _server->clearMails();
    QCOMPARE(_server->mails().size(), 0);
}

void TestReferenceServerApi::downloadsAndCoversServeStoredBytes_data() {
    QTest::addColumn<QString>("path");
    // Path below the fixtures folder of the file whose bytes are expected. It stays empty in the
    // 404 rows, which return before it is used.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::newRow("wav") << "/api/songs/download/file-wav"
                         << "audio/melody.wav" << QByteArray("audio/wav") << 200;
    QTest::newRow("flac") << "/api/songs/download/file-flac"
                          << "audio/melody.flac" << QByteArray("audio/flac") << 200;
    QTest::newRow("mp3") << "/api/songs/download/file-mp3-vbr"
                         << "audio/melody_vbr.mp3" << QByteArray("audio/mpeg") << 200;
    QTest::newRow("m4a") << "/api/songs/download/file-m4a"
                         << "audio/melody.m4a" << QByteArray("audio/mp4") << 200;
    // Expects the same stored file and content type as the flac row, so the spelling of the format
    // must not change the type.
    QTest::newRow("upper-case format") << "/api/songs/download/file-upper-format"
                                       << "audio/melody.flac" << QByteArray("audio/flac") << 200;
    // The bytes are served as stored under the mp3 type. A client under test can thus receive a
    // successful download that it cannot play.
    QTest::newRow("not audio") << "/api/songs/download/file-not-audio"
                               << "audio/not_audio.mp3" << QByteArray("audio/mpeg") << 200;
    QTest::newRow("unknown file") << "/api/songs/download/file-nothing"
                                  << "" << QByteArray() << 404;
    // Gives the same 404 as an unknown id, so a client cannot tell the two apart by status.
    QTest::newRow("file missing on disk") << "/api/songs/download/file-missing"
                                          << "" << QByteArray() << 404;
    QTest::newRow("jpeg cover") << "/api/images/covers/album-blue/hq"
                                << "covers/blue_hq.jpg" << QByteArray("image/jpeg") << 200;
    QTest::newRow("png cover, lq") << "/api/images/covers/album-green/lq"
                                   << "covers/green_lq.png" << QByteArray("image/png") << 200;
    QTest::newRow("webp cover") << "/api/images/covers/album-violet/hq"
                                << "covers/violet_hq.webp" << QByteArray("image/webp") << 200;
    QTest::newRow("corrupt cover") << "/api/images/covers/album-broken/lq"
                                   << "covers/corrupt_lq.jpg" << QByteArray("image/jpeg") << 200;
    QTest::newRow("non-ASCII album id")
        << QStringLiteral("/api/images/covers/album-\u00fcn\u00efc\u00f8de/hq") << "covers/green_hq.png"
        << QByteArray("image/png") << 200;
    QTest::newRow("album without cover") << "/api/images/covers/album-bare/hq"
                                         << "" << QByteArray() << 404;
    // The album has a cover, as the jpeg row shows, but "mq" is not a quality the server offers,
    // unlike hq and lq.
    QTest::newRow("unknown quality") << "/api/images/covers/album-blue/mq"
                                     << "" << QByteArray() << 404;
    QTest::newRow("unknown album") << "/api/images/covers/album-none/hq"
                                   << "" << QByteArray() << 404;
}

void TestReferenceServerApi::downloadsAndCoversServeStoredBytes() {
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    const ServerReply reply = get(path);
    QCOMPARE(reply.status, status);
    if (status != 200) {
        QVERIFY(isMessage(reply));
        return;
    }
    QFile stored(ReferenceServer::fixturesDir() + "/" + file);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    // Guards the checks below: with an empty fixture, a missing length header would read as 0 and
    // an empty body would match.
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(reply.header("content-type"), contentType);
    QCOMPARE(reply.header("content-length").toLongLong(), bytes.size());
    // Confirms that the whole reply arrived before its body is compared with the file.
    QVERIFY(reply.complete);
    QCOMPARE(QCryptographicHash::hash(reply.body, QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

void TestReferenceServerApi::requestLogShowsHeadersAndQuery() {
    // init has already logged in through this server, so the log is emptied to make the counts
    // below start from zero.
    _server->resetRequestLog();
    QCOMPARE(_server->requestLog().size(), 0);
    get("/api/songs/search?q=blue+moon");
    _server->request("GET", "/api/info");
    _server->request("POST", "/api/users/login",
                     toJson({{"username", ReferenceServer::testUserName()}, {"password", "secret-guess"}}));
    const QJsonArray log = _server->requestLog();
    QCOMPARE(log.size(), 3);
    const QJsonObject search = log[0].toObject();
    QCOMPARE(search.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(search.value("path").toString(), QStringLiteral("/api/songs/search"));
    // The query is logged as it was sent, with the plus sign not decoded into a blank.
    QCOMPARE(search.value("query").toString(), QStringLiteral("q=blue+moon"));
    QCOMPARE(search.value("authorization").toString(), "Bearer " + _token);
    QCOMPARE(search.value("status").toInt(), 200);
    // isNull is false for an absent key, so the entry must hold an explicit null when the request
    // carried no token.
    QVERIFY(log[1].toObject().value("authorization").isNull());
    // Refused requests are logged as well, which lets a test see that a client tried without a
    // token.
    QCOMPARE(log[1].toObject().value("status").toInt(), 401);
    // A login's body (its password) is never kept.
    QVERIFY(!log[2].toObject().contains("body"));
    // Searches the text of the whole log, so the password must not appear under any other key
    // either.
    QVERIFY(!QJsonDocument(log).toJson().contains("secret-guess"));
    // The count goes by the start of the path: "/api/songs" matches only the search, while "/api/"
    // matches the search, the info request and the login.
    QCOMPARE(_server->requestCount("/api/songs"), 1);
    QCOMPARE(_server->requestCount("/api/"), 3);
    // Control requests are not logged.
    QCOMPARE(_server->requestCount("/_control"), 0);
}

void TestReferenceServerApi::changesCanBeSavedAndReloaded() {
    // Declared before the servers, so it is destroyed after them and the saved file exists for as
    // long as they do.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString saved = dir.filePath("saved.json");
    // Without --save-to nothing is written.
    QCOMPARE(_server->request("POST", "/_control/save").status, 409);

    ReferenceServer first(ReferenceServer::Options{{}, {}, true, {"--save-to", saved}});
    QVERIFY(first.start());
    const QString token = first.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    const QString id = newId();
    QCOMPARE(first
                 .request("POST", userPath("/folders"),
                          toJson({{"id", id}, {"name", "Kept"}, {"parent_folder_id", "folder-rock"}}), token)
                 .status,
             201);
    // The control request works without a token, even though this server requires one for the API.
    // It has to come after the folder is created, since it writes the state as it is now.
    QCOMPARE(first.request("POST", "/_control/save").status, 204);

    // Loads the saved library. The fixtures folder is passed along because the saved file lies in
    // a temporary folder that holds no audio; the download below shows that the stored files are
    // still found.
    ReferenceServer second(ReferenceServer::Options{saved, ReferenceServer::fixturesDir(), true, {}});
    QVERIFY2(second.start(), qPrintable(second.errorString()));
    const QString token2 = second.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    // The login works with the same password, although the last check of this test shows that the
    // saved file does not contain it in plain text.
    QVERIFY(!token2.isEmpty());
    const QJsonObject tree = second.request("GET", userPath("/folders"), {}, token2).json().object();
    QCOMPARE(findFolder(tree, id).value("Name").toString(), QStringLiteral("Kept"));
    QCOMPARE(second.request("GET", "/api/songs/download/file-flac", {}, token2).status, 200);
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    QVERIFY(!savedFile.readAll().contains(ReferenceServer::testPassword().toUtf8()));
}

void TestReferenceServerApi::syntheticLibrary() {
    // The three numbers are songs, playlists and folders. The checks below follow from them: 30
    // folders plus the root make 31, and 2000 songs over 200 playlists make 10 in each.
    ReferenceServer big(ReferenceServer::Options{
        {}, {}, true, {"--synthetic", "2000,200,30", "--synthetic-audio", "audio/melody.ogg"}});
    QVERIFY2(big.start(), qPrintable(big.errorString()));
    const QString token = big.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    const QJsonObject tree = big.request("GET", userPath("/folders"), {}, token).json().object();
    QStringList folders, playlists;
    collect(tree, &folders, &playlists);
    QCOMPARE(folders.size(), 31); // the root and 30
    QCOMPARE(playlists.size(), 200);
    // Numbers in generated ids are padded to six digits and start at 1, so the last of 30 folders
    // ends in 000030.
    QVERIFY(!findFolder(tree, "syn-folder-000030").isEmpty());
    const QJsonObject playlist =
        big.request("GET", userPath("/playlists/" + playlists.first()), {}, token).json().object();
    QCOMPARE(playlist.value("Songs").toArray().size(), 10);
    // Follows the path a client takes from a playlist to its first song and that song's first
    // file, whose id the download needs.
    const QString fileId = playlist.value("Songs")
                               .toArray()
                               .first()
                               .toObject()
                               .value("SongFiles")
                               .toArray()
                               .first()
                               .toObject()
                               .value("ID")
                               .toString();
    const ServerReply file = big.request("GET", "/api/songs/download/" + fileId, {}, token);
    QCOMPARE(file.status, 200);
    // The file given with --synthetic-audio stands behind the generated song, hence the ogg type.
    QCOMPARE(file.header("content-type"), QByteArray("audio/ogg"));
    // The plus sign is a blank, so this searches for "song 1999". Exactly one of the 2000 songs
    // may match.
    QCOMPARE(big.request("GET", "/api/songs/search?q=song+1999", {}, token).json().array().size(), 1);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReferenceServerApi)
#include "test_reference_server_api.moc"
