// Cover addresses, the disk layout and the colour rules of ArtworkData.
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/util/app_paths.h"
#include "platform/http/http_client.h"

#include <QJSEngine>
#include <QTest>

using namespace orvelle;

class TestArtworkPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The trailing slash is kept on purpose: the absolute path
    // expected in layout shows that it is not trimmed.
    void initTestCase() { setAppSupportDirectory(QStringLiteral("/support/")); }

    void layout_data() {
        QTest::addColumn<QString>("albumId");
        QTest::addColumn<QString>("key"); // SHA-256 of the UTF-8 bytes, computed independently
        QTest::newRow("ascii") << "album-blue"
                               << "c9b95a1702bb945ee92dcaf6d81d550521f8081e3dc11d482bfe47fb023672e3";
        // An empty id is not refused; it is hashed and laid out like other ids.
        QTest::newRow("empty") << ""
                               << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        // "ü" is C3 BC in UTF-8 but FC in Latin-1: only the UTF-8 bytes give this digest.
        QTest::newRow("non-ascii") << QStringLiteral("\u00fc")
                                   << "607474ca475a9724d7360aba71a56d5df77e61350e3f724cfa1f46e857e2d85f";
    }

    void layout() {
        QFETCH(QString, albumId);
        QFETCH(QString, key);
        QCOMPARE(ArtworkRepository::cacheKey(albumId), key);
        // The first two pairs of hex digits become two directory levels. For "album-blue" the key
        // starts with c9b9, so the file lies in album_covers_hq/c9/b9/ and still carries the full
        // key as its name.
        QCOMPARE(ArtworkRepository::getRelativePath(albumId, ArtQuality::hq),
                 QStringLiteral("album_covers_hq/%1/%2/%3.jpg").arg(key.left(2), key.mid(2, 2), key));
        QCOMPARE(ArtworkRepository::getRelativePath(albumId, ArtQuality::lq),
                 QStringLiteral("album_covers_lq/%1/%2/%3.jpg").arg(key.left(2), key.mid(2, 2), key));
        // The support directory and the relative path are joined with a slash of their own, hence
        // "/support/" gives "/support//album_covers_lq/...".
        QCOMPARE(
            ArtworkRepository::getAbsolutePath(albumId, ArtQuality::lq),
            QStringLiteral("/support//album_covers_lq/%1/%2/%3.jpg").arg(key.left(2), key.mid(2, 2), key));
    }

    void addresses() {
        QCOMPARE(ArtworkApi::apiURL(QStringLiteral("album-blue"), ArtQuality::hq),
                 QStringLiteral("/api/images/covers/album-blue/hq"));
        QCOMPARE(ArtworkApi::apiURL(QStringLiteral("album-blue"), ArtQuality::lq),
                 QStringLiteral("/api/images/covers/album-blue/lq"));
        // The id has to stay one path segment: each slash becomes %2F and the question mark %3F,
        // while dots are left as they are. Otherwise this id would add segments and start a query.
        QCOMPARE(ArtworkApi::apiURL(QStringLiteral("a/../b?c"), ArtQuality::lq),
                 QStringLiteral("/api/images/covers/a%2F..%2Fb%3Fc/lq"));

        // The base address is the one configured when the api was built.
        platform::HttpClient http;
        http.setBaseUrl(QStringLiteral("http://music.example:8080/"));
        ArtworkApi api(http);
        ArtworkRepository repository({}, api);
        // Changing the client afterwards must not move the addresses of an api that already
        // exists. The expected address also shows that the base's trailing slash is not doubled
        // and that hq is used when no quality is given.
        http.setBaseUrl(QStringLiteral("http://elsewhere.example"));
        QCOMPARE(repository.fullApiURL(QStringLiteral("album-blue")),
                 QStringLiteral("http://music.example:8080/api/images/covers/album-blue/hq"));
    }

    void colours_data() {
        QTest::addColumn<QColor>("dominant");
        QTest::addColumn<QColor>("contrast");
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("grey 900") << QColor(0x21, 0x21, 0x21) << QColor(Qt::white);
        // Mid grey is 0.5 in sRGB values but only about 0.21 linear: white.
        QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80) << QColor(Qt::white);
        // This grey and the next one bracket the switch from white to black text. 0xBC is 188/255
        // ≈ 0.737, about 0.503 once linear, while 0xBA falls just under one half.
        QTest::newRow("light grey") << QColor(0xBC, 0xBC, 0xBC) << QColor(Qt::black); // ≈ 0.503
        QTest::newRow("just below") << QColor(0xBA, 0xBA, 0xBA) << QColor(Qt::white); // ≈ 0.49
        // Channels do not count equally: by the usual sRGB weights full red and green give about
        // 0.21 + 0.72 = 0.93, while full blue alone gives about 0.07.
        QTest::newRow("yellow") << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("blue") << QColor(Qt::blue) << QColor(Qt::white);
    }

    void colours() {
        QFETCH(QColor, dominant);
        QFETCH(QColor, contrast);
        QCOMPARE(ArtworkData::contrastFor(dominant), contrast);
    }

    // Screens make their own list-image holders through the repository.
    void scriptsCreateCubits() {
        // Declaration order matters here: the engine goes first, then owner with its children, and
        // only then the repository, api and client.
        platform::HttpClient http;
        ArtworkApi api(http);
        ArtworkRepository repository({}, api);
        QObject owner;
        QJSEngine js;
        // Objects wrapped without a parent would otherwise belong to the engine.
        QJSEngine::setObjectOwnership(&repository, QJSEngine::CppOwnership);
        QJSEngine::setObjectOwnership(&owner, QJSEngine::CppOwnership);
        js.globalObject().setProperty(QStringLiteral("repository"), js.newQObject(&repository));
        js.globalObject().setProperty(QStringLiteral("owner"), js.newQObject(&owner));
        const QJSValue kind = js.evaluate(QStringLiteral("repository.createCubit(owner).kind"));
        QVERIFY2(!kind.isError(), qPrintable(kind.toString()));
        QCOMPARE(kind.toInt(), int(ArtworkState::Kind::Initial));
        // The new cubit must be a child of the object the script passed in. That parent deletes
        // it, and an object with a parent is not taken by the garbage collector once the script
        // drops its reference.
        QCOMPARE(owner.findChildren<ArtworkCubit *>().size(), 1);
    }

    void emptyValue() {
        const ArtworkData &e = ArtworkData::empty();
        QVERIFY(!e.hqFile() && !e.lqFile());
        QCOMPARE(e.lightMutedColor(), QColor(0x9E, 0x9E, 0x9E));
        QCOMPARE(e.dominantColor(), QColor(0x9E, 0x9E, 0x9E));
        // 0x9E is about 0.34 in linear light, below one half, so white agrees with the rule tested
        // in colours.
        QCOMPARE(e.contrastColor(), QColor(Qt::white));
        QVERIFY(ArtworkData().isSameValue(e));
        // Without a file the address is an empty QUrl, not a file address with an empty path.
        QCOMPARE(e.hqFileUrl(), QUrl());
    }
};

// QColor, QUrl and QJSEngine work with a plain core application, so no display is needed.
QTEST_GUILESS_MAIN(TestArtworkPaths)
#include "test_artwork_paths.moc"
