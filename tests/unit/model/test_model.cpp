/*
 * Checks how JSON objects become songs, playlists and folder trees, what is stored of a logged-in
 * user, and how results and exceptions read as text. The shape tests are tables: a _data slot
 * lists JSON texts with a verdict, and the slot of the same name expects either a value or a
 * ParseException. The readers nest, folders reading playlists and playlists reading songs, so one
 * bad element deep inside fails the outermost call. Qt parses the text first, which leaves only
 * the fromJson readers under test.
 */
#include "app/model/playlist_folder.h"
#include "app/model/user.h"
#include "app/util/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvelle;

namespace {

// Stops the whole run on a malformed fixture. Without this, QJsonDocument would hand back an empty
// object and the failure would look like a fault of the reader.
QJsonObject obj(const char *json) {
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(QByteArray(json), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture json: %s", json);
    return doc.object();
}

// A complete song with two files. "Extra" is a key the model does not have and must be ignored,
// not refused.
const char *songJson =
    R"({"ID":"s1","Title":"Intro","Album":{"ID":"a1","Title":"First","Artist":{"Name":"Band"}},
    "SongFiles":[{"ID":"f1","Format":"flac"},{"ID":"f2","Format":"mp3"}],"Extra":1})";

} // namespace

class TestModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void songReadsEveryField() {
        const Song s = Song::fromJson(obj(songJson));
        QCOMPARE(s.id, QStringLiteral("s1"));
        QCOMPARE(s.title, QStringLiteral("Intro"));
        // The nested JSON is flattened: Album.Artist.Name becomes artist, Album.Title becomes
        // album and Album.ID becomes albumId.
        QCOMPARE(s.artist, QStringLiteral("Band"));
        QCOMPARE(s.album, QStringLiteral("First"));
        QCOMPARE(s.albumId, QStringLiteral("a1"));
        QCOMPARE(s.songFiles.size(), 2);
        QCOMPARE(s.songFiles[1].id, QStringLiteral("f2"));
        QCOMPARE(s.songFiles[1].format, QStringLiteral("mp3"));
    }

    void songShapes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("files");
        const QString album = QStringLiteral(R"("Album":{"ID":"a","Title":"t","Artist":{"Name":"n"}})");
        // Puts the given members after a valid ID and Title, so that a row fails for the part it
        // names and for nothing else.
        auto song = [&](const QString &rest) {
            return QStringLiteral(R"({"ID":"s","Title":"T",%1})").arg(rest);
        };
        QTest::newRow("no SongFiles") << song(album) << true << 0;
        // For this optional list null means the same as absent. Another type, such as the object
        // in the next row, is an error.
        QTest::newRow("null SongFiles") << song(album + QStringLiteral(R"(,"SongFiles":null)")) << true << 0;
        QTest::newRow("SongFiles not array")
            << song(album + QStringLiteral(R"(,"SongFiles":{})")) << false << 0;
        QTest::newRow("file not object")
            << song(album + QStringLiteral(R"(,"SongFiles":["x"])")) << false << 0;
        // A single bad file refuses the whole song; it is not skipped.
        QTest::newRow("file without Format")
            << song(album + QStringLiteral(R"(,"SongFiles":[{"ID":"f"}])")) << false << 0;
        QTest::newRow("Album without Artist")
            << song(QStringLiteral(R"("Album":{"ID":"a","Title":"t"})")) << false << 0;
        QTest::newRow("Artist not object")
            << song(QStringLiteral(R"("Album":{"ID":"a","Title":"t","Artist":"n"})")) << false << 0;
        QTest::newRow("Album missing") << QStringLiteral(R"({"ID":"s","Title":"T"})") << false << 0;
        // Numbers are not converted: 7 is refused, not read as "7".
        QTest::newRow("ID as number")
            << QStringLiteral(R"({"ID":7,"Title":"T",%1})").arg(album) << false << 0;
        // Unlike SongFiles, a required text may not be null.
        QTest::newRow("Title null") << QStringLiteral(R"({"ID":"s","Title":null,%1})").arg(album) << false
                                    << 0;
        QTest::newRow("album ID number")
            << song(QStringLiteral(R"("Album":{"ID":1,"Title":"t","Artist":{"Name":"n"}})")) << false << 0;
        QTest::newRow("lower-case keys")
            << QStringLiteral(R"({"id":"s","title":"T",%1})").arg(album) << false << 0;
    }
    void songShapes() {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        QFETCH(int, files);
        // Text that does not parse becomes an empty object here, which would pass as a refused
        // song. Rows marked invalid must therefore still be well-formed JSON.
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        if (valid)
            QCOMPARE(Song::fromJson(o).songFiles.size(), files);
        else
            QVERIFY_THROWS_EXCEPTION(ParseException, Song::fromJson(o));
    }

    void playlistShapes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("folderId"); // "<absent>" for none
        QTest::newRow("no folder id")
            << QStringLiteral(R"({"ID":"p","Name":"n"})") << true << QStringLiteral("<absent>");
        QTest::newRow("null folder id") << QStringLiteral(R"({"ID":"p","Name":"n","PlaylistFolderID":null})")
                                        << true << QStringLiteral("<absent>");
        QTest::newRow("folder id") << QStringLiteral(R"({"ID":"p","Name":"n","PlaylistFolderID":"f"})")
                                   << true << QStringLiteral("f");
        // When the playlist is refused the test returns before looking at the folder id, so that
        // column stays empty.
        QTest::newRow("folder id number")
            << QStringLiteral(R"({"ID":"p","Name":"n","PlaylistFolderID":3})") << false << QString();
        QTest::newRow("Songs not array")
            << QStringLiteral(R"({"ID":"p","Name":"n","Songs":"x"})") << false << QString();
        // This song has an ID but no Title or Album, and it takes the playlist down with it.
        QTest::newRow("bad song") << QStringLiteral(R"({"ID":"p","Name":"n","Songs":[{"ID":"s"}]})") << false
                                  << QString();
        QTest::newRow("Name missing") << QStringLiteral(R"({"ID":"p"})") << false << QString();
    }
    void playlistShapes() {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        QFETCH(QString, folderId);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(ParseException, Playlist::fromJson(o));
            return;
        }
        const Playlist p = Playlist::fromJson(o);
        // The placeholder makes a missing id visible and keeps it distinct from an id that is
        // present but empty.
        QCOMPARE(p.playlistFolderId.value_or(QStringLiteral("<absent>")), folderId);
        // None of the valid rows has a Songs key, which must give an empty list.
        QVERIFY(p.songs.isEmpty());
    }

    void folderReadsTreeInOrder() {
        QJsonObject song = obj(songJson);
        QJsonObject playlist{
            {"ID", "p1"}, {"Name", "Mix"}, {"PlaylistFolderID", "r"}, {"Songs", QJsonArray{song}}};
        // f1 has no Folders key and f2 has it as null, since a default QJsonValue is null. Both
        // are valid, and their order in the array must survive.
        QJsonObject root{
            {"ID", "r"},
            {"Name", "root"},
            {"Folders", QJsonArray{QJsonObject{{"ID", "f1"}, {"Name", "A"}},
                                   QJsonObject{{"ID", "f2"}, {"Name", "B"}, {"Folders", QJsonValue()}}}},
            {"Playlists", QJsonArray{playlist}}};
        const PlaylistFolder f = PlaylistFolder::fromJson(root);
        QCOMPARE(f.folders.size(), 2);
        QCOMPARE(f.folders[0].id, QStringLiteral("f1"));
        QCOMPARE(f.folders[1].name, QStringLiteral("B"));
        QVERIFY(f.folders[1].folders.isEmpty());
        QCOMPARE(f.playlists.size(), 1);
        QCOMPARE(f.playlists[0].songs[0].artist, QStringLiteral("Band"));
    }

    void folderShapes_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty folder") << QStringLiteral(R"({"ID":"r","Name":"n"})") << true;
        QTest::newRow("Folders not array")
            << QStringLiteral(R"({"ID":"r","Name":"n","Folders":{}})") << false;
        QTest::newRow("folder element array")
            << QStringLiteral(R"({"ID":"r","Name":"n","Folders":[[]]})") << false;
        // The root is fine here; the numeric ID one level down has to reach the caller as the same
        // exception.
        QTest::newRow("bad nested folder")
            << QStringLiteral(R"({"ID":"r","Name":"n","Folders":[{"ID":1,"Name":"x"}]})") << false;
        QTest::newRow("Playlists element string")
            << QStringLiteral(R"({"ID":"r","Name":"n","Playlists":["p"]})") << false;
        QTest::newRow("ID number") << QStringLiteral(R"({"ID":1,"Name":"n"})") << false;
    }
    void folderShapes() {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        // A valid row needs no comparison: an exception leaving fromJson would fail the test.
        if (valid)
            PlaylistFolder::fromJson(o);
        else
            QVERIFY_THROWS_EXCEPTION(ParseException, PlaylistFolder::fromJson(o));
    }

    void folderChainDepth_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten levels") << 10 << true;
        // Depth counts the folders below the root, so a chain of exactly maxDepth steps is still
        // accepted and one more is refused.
        QTest::newRow("at the limit") << PlaylistFolder::maxDepth << true;
        QTest::newRow("beyond the limit") << PlaylistFolder::maxDepth + 1 << false;
        QTest::newRow("far beyond") << 100000 << false;
    }
    void folderChainDepth() {
        QFETCH(int, depth);
        QFETCH(bool, valid);
        // Built by hand: the JSON text parser has its own nesting limit, the reader must not rely on it.
        QJsonObject inner{{"ID", QStringLiteral("f%1").arg(depth)}, {"Name", "leaf"}};
        // The 100000 row is cut to maxDepth + 2 levels. That is still past the limit, so the
        // verdict stays the same while the object remains small.
        const int chain = std::min(depth, PlaylistFolder::maxDepth + 2);
        // Built from the leaf outwards, because a JSON object is copied into its parent and must
        // be complete by then. For depth 10 the leaf f10 is wrapped ten times, by f9 down to the
        // root f0.
        for (int i = chain - 1; i >= 0; --i)
            inner = QJsonObject{
                {"ID", QStringLiteral("f%1").arg(i)}, {"Name", "n"}, {"Folders", QJsonArray{inner}}};
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(ParseException, PlaylistFolder::fromJson(inner));
            return;
        }
        PlaylistFolder f = PlaylistFolder::fromJson(inner);
        int levels = 0;
        while (!f.folders.isEmpty()) {
            // first() refers to an element inside f, so it is copied out before f is overwritten
            // and its old list let go.
            PlaylistFolder next = f.folders.first();
            f = next;
            ++levels;
        }
        // Each step down counts one, so a tree cut short without an exception would fail here.
        QCOMPARE(levels, depth);
    }

    void loggedInUserStoredForm() {
        LoggedInUser u{QStringLiteral("42"), QStringLiteral("ana"), QStringLiteral("secret-token")};
        // The token is left out of the stored form although the user has one. The comparison is
        // byte for byte and relies on compact output with the keys in sorted order.
        QCOMPARE(u.toJson(), QByteArray(R"({"id":"42","username":"ana"})"));
        const LoggedInUser only = LoggedInUser::fromJson(obj(R"({"username":"bo"})"));
        QCOMPARE(only.username, QStringLiteral("bo"));
        QCOMPARE(only.id, QString());
        QCOMPARE(only.token, QString());
        // Reading still accepts a token when the stored text contains one, even though toJson
        // writes none.
        const LoggedInUser legacy = LoggedInUser::fromJson(obj(R"({"id":"1","username":"c","token":"t"})"));
        QCOMPARE(legacy.token, QStringLiteral("t"));
        // This reader is lenient, unlike those of the songs and folders: a number or null in place
        // of a text gives an empty string and no exception.
        const LoggedInUser odd = LoggedInUser::fromJson(obj(R"({"id":5,"username":null})"));
        QCOMPARE(odd.id, QString());
        QCOMPARE(odd.username, QString());
    }

    void resultTextForms() {
        const auto err = Result<int>::err(QStringLiteral("User not logged in"));
        QVERIFY(err.isErr());
        QVERIFY(!err.isOk());
        QCOMPARE(err.error().toString(), QStringLiteral("Exception: User not logged in"));
        // Without a message the text is the bare word, with no colon after it.
        QCOMPARE(Result<void>::err(Exception()).error().toString(), QStringLiteral("Exception"));
        const auto ok = Result<QString>::ok(QStringLiteral("v"));
        QVERIFY(ok.isOk());
        QCOMPARE(ok.value(), QStringLiteral("v"));
        QVERIFY(Result<void>::ok().isOk());
    }
};

QTEST_GUILESS_MAIN(TestModel)
#include "test_model.moc"
