// What the screens read from the state holders: the model values must be usable from QML as they
// are handed out (gadgets inside QVariant, lists of them).

#include "app/model/playlist_folder.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/api/songs/songs_api.h"
#include "platform/http/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QTest>

using namespace orvelle;

namespace {

// Hands a parsed library tree, a list of songs and a live search cubit to a QQmlEngine and
// compares what small script expressions read from them. sampleTree goes through
// PlaylistFolder::fromJson, so the JSON keys and the property names seen by scripts are exercised
// together. Each test makes its own engine and sets one global object before it evaluates
// anything.
PlaylistFolder sampleTree() {
    const QByteArray json = R"({"ID":"root","Name":"Library",
        "Folders":[{"ID":"f1","Name":"Rock","Playlists":[{"ID":"p2","Name":"Loud"}]}],
        "Playlists":[{"ID":"p1","Name":"Mix","PlaylistFolderID":null,"Songs":[
            {"ID":"s1","Title":"One","Album":{"ID":"a1","Title":"First","Artist":{"Name":"Band"}},
             "SongFiles":[{"ID":"file1","Format":"mp3"}]}]}]})";
    return PlaylistFolder::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

class TestQmlValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void treeReadsFromQml_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("root name") << "tree.name" << QVariant(QStringLiteral("Library"));
        QTest::newRow("folder count") << "tree.folders.length" << QVariant(1);
        QTest::newRow("nested playlist")
            << "tree.folders[0].playlists[0].name" << QVariant(QStringLiteral("Loud"));
        QTest::newRow("song title") << "tree.playlists[0].songs[0].title" << QVariant(QStringLiteral("One"));
        QTest::newRow("song artist") << "tree.playlists[0].songs[0].artist"
                                     << QVariant(QStringLiteral("Band"));
        QTest::newRow("first file") << "tree.playlists[0].songs[0].songFiles[0].format"
                                    << QVariant(QStringLiteral("mp3"));
        // PlaylistFolderID is null in the sample, and its string form must come out empty.
        QTest::newRow("absent folder id") << "tree.playlists[0].playlistFolderId" << QVariant(QString());
    }

    void treeReadsFromQml() {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        QQmlEngine engine;
        engine.globalObject().setProperty(QStringLiteral("tree"),
                                          engine.toScriptValue(QVariant::fromValue(sampleTree())));
        const QJSValue result = engine.evaluate(expression);
        // evaluate returns a script exception as an error value, so it is ruled out before the
        // comparison.
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        // Both sides are compared as text, so a length that arrives as an int or as a double gives
        // "1" either way.
        QCOMPARE(result.toVariant().toString(), expected.toString());
    }

    void songListReadsFromQml() {
        // The list is copied out because the tree is a temporary that is gone after this line.
        const QList<Song> songs = sampleTree().playlists[0].songs;
        QVariantList list;
        for (const Song &s : songs)
            list.append(QVariant::fromValue(s));
        QQmlEngine engine;
        engine.globalObject().setProperty(QStringLiteral("results"), engine.toScriptValue(list));
        QCOMPARE(engine.evaluate(QStringLiteral("results.length")).toInt(), 1);
        // The sample nests the id as Album.ID, while scripts read it flat on the song.
        QCOMPARE(engine.evaluate(QStringLiteral("results[0].albumId")).toString(), QStringLiteral("a1"));
    }

    void stateHolderKindIsAPropertyForQml() {
        platform::HttpClient http;
        SongsApi api(http);
        SearchCubit cubit(api);
        QQmlEngine engine;
        // The cubit lives on the stack and has no parent. Without this the engine would take
        // ownership of it and could delete it.
        QQmlEngine::setObjectOwnership(&cubit, QQmlEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("search"), engine.newQObject(&cubit));
        QCOMPARE(engine.evaluate(QStringLiteral("search.kind")).toInt(), int(SearchState::Kind::Initial));
        engine.evaluate(QStringLiteral("search.onSearchChanged('abc')"));
        // No event loop runs between the two calls, so the state has to change inside
        // onSearchChanged itself, before any reply.
        QCOMPARE(cubit.kindName(), QStringLiteral("SearchLoading"));
        engine.evaluate(QStringLiteral("search.onSearchChanged('')"));
        // Clearing the text must leave the loading state and return to the initial one, with no
        // results.
        QCOMPARE(engine.evaluate(QStringLiteral("search.kind")).toInt(), int(SearchState::Kind::Initial));
        QCOMPARE(engine.evaluate(QStringLiteral("search.results.count")).toInt(), 0);
    }
};

QTEST_MAIN(TestQmlValues)
#include "test_qml_values.moc"
