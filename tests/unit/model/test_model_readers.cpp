// The byte readers of the large answers against the Qt reader they stand in for: the single pass
// may decline an answer, but what it accepts the Qt reader accepts too, with the same value, and the
// public reader's outcome (value or error text) is always the Qt reader's.
#include "app/model/model_readers.h"

#include <QTest>

using namespace orvelle;

namespace {

// Checks three functions per kind of answer against each other: the single pass, the Qt reader and
// the public reader. A data row names the kind, the JSON body and the two expected verdicts;
// agreesWithQt calls the matching three and check ties their outcomes together. The enum picks the
// functions because their result types differ. The helpers build JSON pieces by joining bytes, so
// a row can be malformed on purpose. The other tests pin the error texts, the storage shared
// between strings, and reading again after a very large body.
enum class Reader { Tree, Playlist, Search };

// A bare member without braces or a trailing comma, to be joined into a song object.
const QByteArray album = R"("Album":{"ID":"a","Title":"t","Artist":{"Name":"n"}})";

// The extra members follow the album directly, so a non-empty argument must begin with its own
// comma.
QByteArray song(const QByteArray &rest = QByteArray()) {
    return R"({"ID":"s","Title":"T",)" + album + rest + '}';
}

QByteArray playlistWith(const QByteArray &songs) {
    return R"({"ID":"p","Name":"n","PlaylistFolderID":"r","Songs":[)" + songs + "]}";
}

// A chain of `levels` folders below the root.
QByteArray folderChain(int levels) {
    QByteArray out = R"({"ID":"f0","Name":"n")";
    // Each step opens an array and an object, so the JSON depth is 1 + 2 * levels: 511 folders
    // give 1023, 512 give 1025.
    for (int i = 1; i <= levels; ++i)
        out += R"(,"Folders":[{"ID":"f)" + QByteArray::number(i) + R"(","Name":"n")";
    // Closes the inner folders only; the brace of f0 is added at the return.
    for (int i = 1; i <= levels; ++i)
        out += "}]";
    return out + '}';
}

// An ignored value of `levels` nested arrays inside the top object.
QByteArray nestedExtra(int levels) {
    return R"({"ID":"r","Name":"n","Extra":)" + QByteArray(levels, '[') + QByteArray(levels, ']') + '}';
}

// Songs are numbered through all playlists, from 0 to 199, with one artist and one format for all
// of them. The storage tests rely on these numbers and on the repeated texts.
QByteArray generatedTree() {
    QByteArray playlists;
    for (int p = 0; p < 20; ++p) {
        QByteArray songs;
        for (int s = 0; s < 10; ++s) {
            const QByteArray n = QByteArray::number(p * 10 + s);
            // Twelve songs to an album, by integer division: songs 0 to 11 are in album 0, which
            // therefore runs from the first playlist into the second, and song 199 is in album 16.
            const QByteArray a = QByteArray::number((p * 10 + s) / 12);
            songs += QByteArray(s ? "," : "") + R"({"ID":"song-)" + n + R"(","Title":"Song )" + n +
                     R"(","Album":{"ID":"album-)" + a + R"(","Title":"Album )" + a +
                     R"(","Artist":{"ID":"x","Name":"Artist"}},"SongFiles":[{"ID":"file-)" + n +
                     R"(","Format":"flac"}]})";
        }
        playlists += QByteArray(p ? "," : "") + R"({"ID":"pl-)" + QByteArray::number(p) +
                     R"(","Name":"P","PlaylistFolderID":"r","Songs":[)" + songs + "]}";
    }
    return R"({"ID":"r","Name":"root","Folders":[{"ID":"f","Name":"F","ParentFolderID":"r",)"
           R"("Folders":[],"Playlists":[]}],"Playlists":[)" +
           playlists + "]}";
}

template <typename T> bool sameOutcome(const Result<T> &a, const Result<T> &b) {
    // The verdicts must match first, since value() is for a success and error() for a failure.
    if (a.isOk() != b.isOk())
        return false;
    return a.isOk() ? a.value() == b.value() : a.error().message() == b.error().message();
}

// The single pass returns an empty optional when it declines. A failing check leaves only this
// function, and its callers do nothing more afterwards than end their case.
template <typename T>
void check(const std::optional<T> &fast, const Result<T> &qt, const Result<T> &pub, bool expectFast) {
    // The rule runs one way: a declined answer says nothing about whether the Qt reader would take
    // it.
    if (fast) {
        QVERIFY2(qt.isOk(), "the single pass accepted what the Qt reader refuses");
        QVERIFY2(*fast == qt.value(), "the single pass read another value");
    }
    // Also holds when the single pass declined, so the public reader must then still give Qt's
    // value or error text.
    QVERIFY(sameOutcome(pub, qt));
    // Without this, a single pass that began to decline ordinary answers would go unnoticed,
    // because the public result would still be right.
    QCOMPARE(fast.has_value(), expectFast);
}

} // namespace

class TestModelReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two verdicts can be true and true, false and false, or true and false. A row with false
    // and true could not pass, because check wants a Qt value behind each accepted answer.
    void agreesWithQt_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("qtAccepts");
        QTest::addColumn<bool>("fastAccepts");
        auto tree = [](const char *name, const QByteArray &json, bool qt, bool fast) {
            QTest::newRow(name) << Reader::Tree << json << qt << fast;
        };
        auto playlist = [](const char *name, const QByteArray &json, bool qt, bool fast) {
            QTest::newRow(name) << Reader::Playlist << json << qt << fast;
        };
        auto search = [](const char *name, const QByteArray &json, bool qt, bool fast) {
            QTest::newRow(name) << Reader::Search << json << qt << fast;
        };

        // Shapes.
        tree("generated tree", generatedTree(), true, true);
        tree("empty folder", R"({"ID":"r","Name":"n"})", true, true);
        // A null list is taken like an absent one, whereas the empty object in the next row is an
        // error.
        tree("null lists", R"({"ID":"r","Name":"n","Folders":null,"Playlists":null})", true, true);
        tree("Folders not array", R"({"ID":"r","Name":"n","Folders":{}})", false, false);
        tree("folder element array", R"({"ID":"r","Name":"n","Folders":[[]]})", false, false);
        // One bad folder further down refuses the whole tree; no partial result is returned.
        tree("bad nested folder", R"({"ID":"r","Name":"n","Folders":[{"ID":1,"Name":"x"}]})", false, false);
        tree("Playlists element string", R"({"ID":"r","Name":"n","Playlists":["p"]})", false, false);
        tree("ID number", R"({"ID":1,"Name":"n"})", false, false);
        tree("Name missing", R"({"ID":"r"})", false, false);
        tree("answer an array", "[]", false, false);
        tree("answer a string", R"("x")", false, false);
        tree("answer null", "null", false, false);
        tree("chain of 511 folders", folderChain(511), true, true);
        tree("chain of 512 folders (JSON deeper than 1024)", folderChain(512), false, false);
        playlist("playlist", playlistWith(song()), true, true);
        // PlaylistFolderID may be absent or null, unlike ID and Name, but when it holds something
        // else it must be a string.
        playlist("no folder id", R"({"ID":"p","Name":"n"})", true, true);
        playlist("null folder id", R"({"ID":"p","Name":"n","PlaylistFolderID":null})", true, true);
        playlist("folder id number", R"({"ID":"p","Name":"n","PlaylistFolderID":3})", false, false);
        playlist("Songs not array", R"({"ID":"p","Name":"n","Songs":"x"})", false, false);
        playlist("bad song", R"({"ID":"p","Name":"n","Songs":[{"ID":"s"}]})", false, false);
        playlist("answer an array", "[]", false, false);
        search("songs", '[' + song() + ',' + song(R"(,"SongFiles":[{"ID":"f","Format":"mp3"}])") + ']', true,
               true);
        // An empty array is a good answer with no songs in it.
        search("no songs", "[]", true, true);
        search("answer an object", "{}", false, false);
        search("element not object", "[1]", false, false);
        search("null SongFiles", '[' + song(R"(,"SongFiles":null)") + ']', true, true);
        search("SongFiles not array", '[' + song(R"(,"SongFiles":{})") + ']', false, false);
        search("file not object", '[' + song(R"(,"SongFiles":["x"])") + ']', false, false);
        search("file without Format", '[' + song(R"(,"SongFiles":[{"ID":"f"}])") + ']', false, false);
        search("Album without Artist", R"([{"ID":"s","Title":"T","Album":{"ID":"a","Title":"t"}}])", false,
               false);
        search("Artist not object", R"([{"ID":"s","Title":"T","Album":{"ID":"a","Title":"t","Artist":"n"}}])",
               false, false);
        search("Album missing", R"([{"ID":"s","Title":"T"}])", false, false);
        search("song ID number", R"([{"ID":7,"Title":"T",)" + album + "}]", false, false);
        search("Title null", R"([{"ID":"s","Title":null,)" + album + "}]", false, false);
        // Keys are matched by exact case, so ID counts as missing here.
        search("lower-case keys", R"([{"id":"s","title":"T",)" + album + "}]", false, false);

        // Syntax around the value.
        tree("white space around", " \r\n\t{\"ID\":\"r\",\"Name\":\"n\"}\n ", true, true);
        // Form feed is not JSON white space. The single pass declines, and the public reader must
        // still return the value the Qt reader gets.
        tree("form feed before (the client trims it)", "\f{\"ID\":\"r\",\"Name\":\"n\"}", true, false);
        tree("byte order mark", "\xEF\xBB\xBF{\"ID\":\"r\",\"Name\":\"n\"}", true, false);
        tree("empty body", "", false, false);
        tree("garbage after", R"({"ID":"r","Name":"n"} x)", false, false);
        tree("second value after", R"({"ID":"r","Name":"n"}{})", false, false);
        tree("trailing comma", R"({"ID":"r","Name":"n",})", false, false);
        tree("missing comma", R"({"ID":"r" "Name":"n"})", false, false);
        tree("missing colon", R"({"ID" "r","Name":"n"})", false, false);
        tree("cut short", R"({"ID":"r","Name":"n")", false, false);
        tree("closed by bracket", R"({"ID":"r","Name":"n"])", false, false);
        // The length is given because a plain literal would end at the NUL: the object is 21 bytes
        // and the NUL is the 22nd.
        tree("NUL after", QByteArray("{\"ID\":\"r\",\"Name\":\"n\"}\0", 22), false, false);

        // Values nobody reads are still checked as Qt checks them.
        const QByteArray top = R"({"ID":"r","Name":"n","Extra":)";
        tree("extra integer", top + "-12}", true, true);
        tree("extra fraction", top + "1.5e3}", true, true);
        // Too large for a 64-bit integer, yet within the range of a double, so it is accepted.
        tree("extra huge integer", top + "123456789012345678901234567890}", true, true);
        tree("extra minus zero", top + "-0}", true, true);
        // Beyond the largest double, about 1.8e308. The next row lies below the smallest one, and
        // both are refused even though the value is ignored.
        tree("extra 1e400", top + "1e400}", false, false);
        tree("extra 1e-400", top + "1e-400}", false, false);
        tree("extra 1. (Qt reads it)", top + "1.}", true, true);
        // Declining is allowed here because the Qt reader then answers; accepting something Qt
        // refuses would not be.
        tree("extra .5 (Qt reads it)", top + ".5}", true, false);
        tree("extra leading zero", top + "01}", false, false);
        tree("extra lone minus", top + "-}", false, false);
        tree("extra 1x", top + "1x}", false, false);
        tree("extra true false null", top + "[true,false,null]}", true, true);
        tree("extra tru", top + "tru}", false, false);
        tree("extra nul", top + "nul}", false, false);
        tree("extra nested", top + R"({"a":[{"b":{}},[],"c"]}})", true, true);
        // An escape in a key makes the single pass decline, even inside a value that is ignored.
        tree("extra escaped key", top + R"({"\u0061":1}})", true, false);
        tree("extra bad escape (Qt reads \\x as x)", top + R"("\x"})", true, false);
        tree("extra lone surrogate", top + R"("\ud800"})", true, false);
        // This literal is not raw, so the string holds a real tab byte and not a backslash and a
        // t.
        tree("extra raw tab in string", top + "\"a\tb\"}", true, false);
        tree("extra 1023 arrays (1024 levels)", nestedExtra(1023), true, true);
        tree("extra 1024 arrays (1025 levels)", nestedExtra(1024), false, false);
        // Far beyond the limit: a reader that recursed without a bound would run out of stack here
        // instead of returning.
        tree("extra 100000 arrays", nestedExtra(100000), false, false);

        // Text of the fields read.
        auto named = [](const QByteArray &name) { return R"({"ID":"r","Name":)" + name + '}'; };
        // Covers the short escapes, a two-byte character and a surrogate pair: d83d and de00
        // together make U+1F600.
        tree("name with escapes", named("\"a\\n\\\"\\\\\\/\\u00e9\\ud83d\\ude00\""), true, true);
        // The NUL belongs to the name, which has three characters. Text cut at the NUL would
        // differ from Qt's value.
        tree("name \\u0000", named(R"("a\u0000b")"), true, true);
        // Characters of two, three and four bytes in UTF-8; the last one becomes two units in
        // UTF-16.
        tree("name with UTF-8", named("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""), true, true);
        // The bytes encode U+FFFE, which is well-formed UTF-8 although no character is assigned to
        // it.
        tree("name with a noncharacter", named("\"\xEF\xBF\xBE\""), true, true);
        tree("name invalid byte", named("\"a\xFF\""), false, false);
        // Two bytes for the slash, 0x2F, which must be written in one.
        tree("name overlong", named("\"\xC0\xAF\""), false, false);
        // The bytes would decode to U+D800. Raw surrogates are refused by both readers, while an
        // escaped lone one, a few rows below, is accepted by Qt.
        tree("name encoded surrogate", named("\"\xED\xA0\x80\""), false, false);
        // Decodes to 0x110000, one past the last code point.
        tree("name beyond U+10FFFF", named("\"\xF4\x90\x80\x80\""), false, false);
        // The third byte of the character is missing, and the closing quote cannot serve as a
        // continuation byte.
        tree("name cut UTF-8", named("\"\xE2\x82\""), false, false);
        tree("name lone surrogate", named(R"("\udc00")"), true, false);
        tree("name bad hex", named(R"("\u12G4")"), false, false);
        // Both readers must treat a mark at the start and one at the end of a name alike. The
        // literal is split because the letter a is a hex digit and would be read as part of the
        // escape before it.
        tree("name led by a byte order mark",
             named("\"\xEF\xBB\xBF"
                   "a\xEF\xBB\xBF\""),
             true, true);
        tree("name of 300 characters", named('"' + QByteArray(300, 'x') + '"'), true, true);
        // 400 bytes become 200 UTF-16 units, so a length taken from the bytes would be wrong.
        tree("name of 200 non-ASCII characters", named('"' + QByteArray("\xC3\xA9").repeated(200) + '"'),
             true, true);
        // The same album, artist and format spelled with escapes, then without.
        const QByteArray escapedAlbum = "\"Album\":{\"ID\":\"\\u0061\",\"Title\":\"\\u00e9t\\u00e9\","
                                        "\"Artist\":{\"Name\":\"\\\"n\\\"\"}}";
        const QByteArray plainAlbum = "\"Album\":{\"ID\":\"a\",\"Title\":\"\xC3\xA9t\xC3\xA9\","
                                      "\"Artist\":{\"Name\":\"\\\"n\\\"\"}}";
        // Both songs must come out with the same album, artist and format although their bytes
        // differ. A shared text picked wrongly would show up as a difference from Qt's value.
        search(
            "shared texts escaped and not ASCII",
            "[{\"ID\":\"s\",\"Title\":\"T\"," + escapedAlbum +
                ",\"SongFiles\":[{\"ID\":\"f\",\"Format\":\"fl\\u0061c\"}]},{\"ID\":\"s2\",\"Title\":\"T\"," +
                plainAlbum + ",\"SongFiles\":[{\"ID\":\"f\",\"Format\":\"flac\"}]}]",
            true, true);

        // Keys.
        tree("escaped key", R"({"I\u0044":"r","Name":"n"})", true, false);
        // The ID must be "b"; keeping the first one would differ from the Qt reader.
        tree("duplicate key, last wins", R"({"ID":"a","Name":"n","ID":"b"})", true, true);
        tree("duplicate key, last a number", R"({"ID":"a","Name":"n","ID":1})", false, false);
        // Qt looks only at the last ID, but the single pass declines over the number even though a
        // good ID follows.
        tree("duplicate key, first a number", R"({"ID":1,"Name":"n","ID":"b"})", true, false);
        playlist("duplicate Songs, last empty", R"({"ID":"p","Name":"n","Songs":[1],"Songs":[]})", true,
                 false);
        // The later null must also undo the "f" already read, or the two values would differ.
        playlist("duplicate folder id, last null",
                 R"({"ID":"p","Name":"n","PlaylistFolderID":"f",)"
                 R"("PlaylistFolderID":null})",
                 true, true);
    }
    // The Qt verdict is compared with the table first, so a change in Qt's own parsing shows up
    // there and is not blamed on the single pass.
    void agreesWithQt() {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, json);
        QFETCH(bool, qtAccepts);
        QFETCH(bool, fastAccepts);
        switch (reader) {
        case Reader::Tree: {
            const auto qt = detail::readLibraryTreeQt(json);
            QCOMPARE(qt.isOk(), qtAccepts);
            check(detail::readLibraryTreeFast(json), qt, readLibraryTree(json), fastAccepts);
            break;
        }
        case Reader::Playlist: {
            const auto qt = detail::readPlaylistContentsQt(json);
            QCOMPARE(qt.isOk(), qtAccepts);
            check(detail::readPlaylistContentsFast(json), qt, readPlaylistContents(json), fastAccepts);
            break;
        }
        case Reader::Search: {
            const auto qt = detail::readSearchResultsQt(json);
            QCOMPARE(qt.isOk(), qtAccepts);
            check(detail::readSearchResultsFast(json), qt, readSearchResults(json), fastAccepts);
            break;
        }
        }
    }

    void errorTexts_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("tree not object")
            << Reader::Tree << QByteArray("[]") << "PlaylistFolder: the answer is not a JSON object";
        // The text names the type, the key, the wanted kind and the kind found.
        QTest::newRow("tree ID number") << Reader::Tree << QByteArray(R"({"ID":1,"Name":"n"})")
                                        << R"(PlaylistFolder: "ID" must be a string, found a number)";
        QTest::newRow("tree empty") << Reader::Tree << QByteArray() << "Invalid JSON: empty body";
        QTest::newRow("playlist not object")
            << Reader::Playlist << QByteArray("3") << "Playlist: the answer is not a JSON object";
        // The prefix gives the path to the nested object, and a key that is not there is reported
        // as found missing.
        QTest::newRow("song artist") << Reader::Search
                                     << QByteArray(
                                            R"([{"ID":"s","Title":"T","Album":{"ID":"a","Title":"t"}}])")
                                     << R"(Song.Album: "Artist" must be an object, found missing)";
        QTest::newRow("search not array")
            << Reader::Search << QByteArray("{}") << "the answer is not a JSON array";
        QTest::newRow("search element")
            << Reader::Search << QByteArray("[1]") << "an element of the answer is not a JSON object";
    }
    // Uses the public readers only. Each row must hold a refused body, since error() is read
    // without asking for the verdict.
    void errorTexts() {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        std::optional<QString> message;
        switch (reader) {
        case Reader::Tree:
            message = readLibraryTree(json).error().message();
            break;
        case Reader::Playlist:
            message = readPlaylistContents(json).error().message();
            break;
        case Reader::Search:
            message = readSearchResults(json).error().message();
            break;
        }
        // A missing message becomes empty text, which fails here because no row expects an empty
        // error.
        QCOMPARE(message.value_or(QString()), error);
    }

    void invalidJsonText() {
        const auto result = readLibraryTree(R"({"ID":"r",)");
        // The body stops after a comma, so this is a syntax error and not a wrong field.
        QVERIFY(result.isErr());
        QVERIFY(result.error().message()->startsWith(QStringLiteral("Invalid JSON: ")));
        // Only the prefix and the mention of an offset are fixed; the parser's own wording in
        // between is left open.
        QVERIFY(result.error().message()->contains(QStringLiteral("at offset")));
    }

    void sharedTextsHaveOneCopy() {
        // Calls the single pass directly, because the public reader does not tell which reader
        // produced its value.
        const auto tree = detail::readLibraryTreeFast(generatedTree());
        QVERIFY(tree);
        const QList<Song> &songs = tree->playlists[0].songs;
        // Songs 0 and 1 share album 0; their texts are one allocation, their ids two.
        QCOMPARE(songs[0].album.constData(), songs[1].album.constData());
        // Equal pointers prove one allocation, where comparing the strings would only prove equal
        // text. constData does not detach, so looking does not break the sharing.
        QCOMPARE(songs[0].albumId.constData(), songs[1].albumId.constData());
        // Song 50 is in album 4 and in another playlist, so the artist's text is shared across the
        // whole tree and not just within one album.
        QCOMPARE(songs[0].artist.constData(), tree->playlists[5].songs[0].artist.constData());
        QCOMPARE(songs[0].songFiles[0].format.constData(), songs[1].songFiles[0].format.constData());
        QVERIFY(songs[0].id.constData() != songs[1].id.constData());
    }

    // Ids and titles share storage with the texts around them; each stays itself when kept alone,
    // changed, or outlives the tree.
    void ownTextsOutliveTheTree() {
        // Not const, because reset() below has to destroy the tree while the copies live on.
        std::optional<PlaylistFolder> tree = detail::readLibraryTreeFast(generatedTree());
        QVERIFY(tree);
        const Song first = tree->playlists[0].songs[0];
        QString title = tree->playlists[0].songs[1].title;
        // Playlist 19, song 9 is number 199, the last one generated.
        QString lastId = tree->playlists[19].songs[9].id;
        // From here on, the copies alone must keep their storage alive.
        tree.reset();
        QCOMPARE(first.id, QStringLiteral("song-0"));
        QCOMPARE(first.title, QStringLiteral("Song 0"));
        QCOMPARE(first.songFiles[0].id, QStringLiteral("file-0"));
        // The title must move to storage of its own when it grows; writing in place could run over
        // a neighbouring text, so the first song is checked again afterwards.
        title.append(QStringLiteral(" (live)"));
        QCOMPARE(title, QStringLiteral("Song 1 (live)"));
        QCOMPARE(first.title, QStringLiteral("Song 0"));
        QCOMPARE(first.songFiles[0].id, QStringLiteral("file-0"));
        QCOMPARE(title.utf16()[title.size()], u'\0');
        QCOMPARE(lastId, QStringLiteral("song-199"));
        // utf16() has to give a terminated text, so a zero must follow the last character even
        // though this id has not been changed since it was copied.
        QCOMPARE(lastId.utf16()[lastId.size()], u'\0');
        lastId.append(u'!');
        QCOMPARE(lastId, QStringLiteral("song-199!"));
    }

    // A tree larger than the parser is kept for: its buffers go after the read, and the next reads,
    // small and large, get a parser of their own size.
    void readsAgainAfterALargeTree() {
        // A song with a five-digit number takes 153 bytes, so the body comes to roughly 18.4
        // million bytes, above the 16777216 demanded below.
        constexpr int count = 120000;
        QByteArray large =
            R"({"ID":"r","Name":"root","Folders":[],"Playlists":[{"ID":"p","Name":"P","Songs":[)";
        for (int s = 0; s < count; ++s) {
            const QByteArray n = QByteArray::number(s);
            large += (s ? ",{\"ID\":\"song-" : "{\"ID\":\"song-") + n + "\",\"Title\":\"Song " + n +
                     "\",\"Album\":{\"ID\":\"a\",\"Title\":\"Album\",\"Artist\":{\"Name\":\"Artist\"}}," +
                     "\"SongFiles\":[{\"ID\":\"file-" + n + "\",\"Format\":\"flac\"}]}";
        }
        large += "]}]}";
        QVERIFY(large.size() > 16 * 1024 * 1024);
        // The second round makes a large read follow a small one, as the first makes a small read
        // follow a large one.
        for (int round = 0; round < 2; ++round) {
            const auto tree = detail::readLibraryTreeFast(large);
            QVERIFY(tree);
            QCOMPARE(tree->playlists.size(), 1);
            QCOMPARE(tree->playlists[0].songs.size(), count);
            // The last song is checked because a read that stopped early or reused a buffer too
            // small would go wrong towards the end.
            QCOMPARE(tree->playlists[0].songs.last().songFiles[0].id, QStringLiteral("file-119999"));
            const auto small = detail::readLibraryTreeFast(generatedTree());
            QVERIFY(small);
            // A small tree read straight after the large one must hold none of its data.
            QCOMPARE(small->playlists[19].songs[9].id, QStringLiteral("song-199"));
        }
    }
};

// Needs no window system: only a core application is created.
QTEST_GUILESS_MAIN(TestModelReaders)
#include "test_model_readers.moc"
