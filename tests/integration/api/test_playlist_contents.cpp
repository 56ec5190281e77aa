/*
 * Drives PlaylistCubit through the real repository, API and HTTP client against a reference
 * server. One logged-in harness is made in initTestCase() and shared, while each test makes its
 * own cubit, so states do not carry over. Faults injected for a playlist's path produce the bad
 * answers and delays, and init() clears them before the next test. Besides loading and error
 * texts, the tests cover overlapping fetches and cubits closed or deleted while a request is under
 * way.
 */
#include "api_harness.h"

#include "app/service/api/playlist/playlist_api.h"
#include "app/service/api/playlist/playlist_cubit.h"
#include "app/service/api/playlist/playlist_repository.h"

#include <QPointer>

using namespace orvelle;
using namespace orvelle::test;

class TestPlaylistContents : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    ReferenceServer _server;
    // The api refers to this harness's HTTP client, and the repository to the api and the
    // harness's login. Declared in this order, they are destroyed users first.
    std::unique_ptr<ApiHarness> _h;
    std::unique_ptr<PlaylistApi> _api;
    std::unique_ptr<PlaylistRepository> _repository;

    // The path contains the id of the logged-in user, so fault rules and request counts match only
    // this user's playlists.
    static QString pathOf(const QString &playlistId) {
        return QStringLiteral("/api/users/user-tester/playlists/") + playlistId;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _h = std::make_unique<ApiHarness>(LoginPlace{_tmp.filePath(QStringLiteral("settings.json"))},
                                          _server.baseUrl());
        QVERIFY(_h->login());
        _api = std::make_unique<PlaylistApi>(*_h->http);
        _repository = std::make_unique<PlaylistRepository>(*_api, *_h->auth);
    }
    // Qt Test calls this before every test function and every data row, so a rule from one row of
    // failures() cannot reach the next.
    void init() { _server.clearFaults(); }
    // Releases the users before what they refer to; the logout needs the harness and the server
    // still alive.
    void cleanupTestCase() {
        _repository.reset();
        _api.reset();
        QCoro::waitFor(_h->auth->logout());
        _h.reset();
    }

    void loadsThePlaylistWithItsSongs() {
        PlaylistCubit cubit(*_repository, QStringLiteral("pl-old-gold"));
        QCOMPARE(cubit.kindName(), QStringLiteral("PlaylistInitial"));
        // Connected after construction, so the initial state is not among the recorded kinds.
        KindRecorder rec(cubit);
        QCoro::waitFor(cubit.fetchPlaylistContents(cubit.playlistId()));
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("PlaylistLoading"), QStringLiteral("PlaylistLoaded")}));
        const Playlist p = *cubit.state()->playlist();
        QCOMPARE(p.name, QStringLiteral("Old Gold"));
        QCOMPARE(p.songs.size(), 2);
        QCOMPARE(p.songs[0].id, QStringLiteral("song-mp3-cbr"));
        QCOMPARE(p.playlistFolderId, std::optional<QString>(QStringLiteral("folder-classics")));
        // What QML reads.
        QCOMPARE(cubit.songs()->count(), 2);
        QCOMPARE(cubit.songs()->at(1).id, QStringLiteral("song-flac"));
        QCOMPARE(cubit.playlistValue().value<Playlist>().id, QStringLiteral("pl-old-gold"));
    }

    // Each row names a playlist, a fault rule and the expected message. An empty rule leaves the
    // server's own answer in place, and an empty message means the load must succeed.
    void failures_data() {
        QTest::addColumn<QString>("playlistId");
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<QString>("expected"); // whole, or its start when it ends in "…"
        // An answer without a song list is accepted as a playlist with no songs.
        QTest::newRow("no songs key")
            << "pl-loud" << QJsonObject{{"status", 200}, {"body", QJsonObject{{"ID", "p"}, {"Name", "n"}}}}
            << QString();
        QTest::newRow("204") << "pl-loud" << QJsonObject{{"status", 204}}
                             << "Exception: Exception: Failed to load playlist: 204";
        // The body would pass as a playlist, as the first row shows, so it is the status 201 that
        // is refused. Success statuses other than 200 read "Failed to load playlist", error
        // statuses "Error fetching playlist".
        QTest::newRow("201 with a playlist")
            << "pl-loud" << QJsonObject{{"status", 201}, {"body", QJsonObject{{"ID", "p"}, {"Name", "n"}}}}
            << "Exception: Exception: Failed to load playlist: 201";
        QTest::newRow("unknown playlist")
            << "pl-nope" << QJsonObject()
            << "Exception: Exception: Error fetching playlist: HTTP 404 Not Found";
        QTest::newRow("500")
            << "pl-loud" << QJsonObject{{"status", 500}}
            << "Exception: Exception: Error fetching playlist: HTTP 500 Internal Server Error";
        QTest::newRow("closed") << "pl-loud" << QJsonObject{{"close", true}}
                                << "Exception: Exception: Error fetching playlist: …";
        QTest::newRow("cut body") << "pl-loud" << QJsonObject{{"truncate", true}}
                                  << "Exception: Exception: Error fetching playlist: …";
        QTest::newRow("malformed") << "pl-loud" << QJsonObject{{"malformedJson", true}}
                                   << "Exception: Exception: Error fetching playlist: Invalid JSON…";
        // The album lacks its artist, two levels below the playlist. One bad song fails the whole
        // load, and the message names the nested place, Song.Album.
        QTest::newRow("song without artist")
            << "pl-loud"
            << QJsonObject{{"status", 200},
                           {"body", QJsonObject{{"ID", "p"},
                                                {"Name", "n"},
                                                {"Songs",
                                                 QJsonArray{QJsonObject{
                                                     {"ID", "s"},
                                                     {"Title", "t"},
                                                     {"Album", QJsonObject{{"ID", "a"}, {"Title", "b"}}}}}}}}}
            << "Exception: Exception: Error fetching playlist: Song.Album: \"Artist\" must be an object, "
               "found missing";
    }

    void failures() {
        QFETCH(QString, playlistId);
        QFETCH(QJsonObject, rule);
        QFETCH(QString, expected);
        if (!rule.isEmpty())
            _server.injectFault(fault(pathOf(playlistId), rule));
        PlaylistCubit cubit(*_repository, playlistId);
        QCoro::waitFor(cubit.fetchPlaylistContents(playlistId));
        if (expected.isEmpty()) {
            QCOMPARE(cubit.kindName(), QStringLiteral("PlaylistLoaded"));
            QVERIFY(cubit.state()->playlist()->songs.isEmpty());
            return;
        }
        QCOMPARE(cubit.kindName(), QStringLiteral("PlaylistError"));
        // The ellipsis is a single QChar, so chopped(1) removes just that: "… Invalid JSON…" is
        // compared as a start ending in "Invalid JSON". This leaves out the part of the text that
        // depends on the parser or the socket.
        if (expected.endsWith(QStringLiteral("…")))
            QVERIFY2(cubit.message().startsWith(expected.chopped(1)), qPrintable(cubit.message()));
        else
            QCOMPARE(cubit.message(), expected);
    }

    void notLoggedIn() {
        ApiHarness other(LoginPlace{_tmp.filePath(QStringLiteral("nobody.json"))}, _server.baseUrl());
        // Mixes the logged-in harness's api with a login that has no user. The refusal therefore
        // has to come from the repository asking its own login, before a request is made.
        PlaylistRepository repository(*_api, *other.auth);
        PlaylistCubit cubit(repository, QStringLiteral("pl-loud"));
        _server.resetRequestLog();
        QCoro::waitFor(cubit.fetchPlaylistContents(cubit.playlistId()));
        QCOMPARE(cubit.kindName(), QStringLiteral("PlaylistError"));
        QCOMPARE(cubit.message(), QStringLiteral("Exception: User not logged in"));
        // The log was reset after the second harness was built, so zero means the fetch itself
        // sent nothing.
        QCOMPARE(_server.requestLog().size(), 0);
    }

    void anOlderFetchNeverReplacesANewerOne() {
        // Earlier tests have fetched the same playlist, and the wait below needs the count to
        // start at zero.
        _server.resetRequestLog();
        _server.injectFault(fault(pathOf(QStringLiteral("pl-loud")), {{"status", 500}, {"delayMs", 500}}));
        PlaylistCubit cubit(*_repository, QStringLiteral("pl-loud"));
        // A QCoro task starts running when it is called, so this request is on its way although
        // nobody awaits it yet.
        QCoro::Task<void> first = cubit.fetchPlaylistContents(cubit.playlistId());
        // Waits until the server has seen the first request, so that one takes the delayed 500 and
        // the second fetch gets the normal answer.
        QTRY_COMPARE(_server.requestCount(pathOf(QStringLiteral("pl-loud"))), 1);
        QCoro::waitFor(cubit.fetchPlaylistContents(cubit.playlistId()));
        QCOMPARE(cubit.kindName(), QStringLiteral("PlaylistLoaded"));
        // Lets the late 500 arrive. The cubit must still show the newer result afterwards, not an
        // error.
        QCoro::waitFor(std::move(first));
        QCOMPARE(cubit.kindName(), QStringLiteral("PlaylistLoaded"));
    }

    void aClosedOrDestroyedHolderEmitsNothing() {
        // Two uses: one for the closed cubit's request, one for the deleted cubit's. The 300 ms
        // leave time to close or delete before the answer.
        _server.injectFault(fault(pathOf(QStringLiteral("pl-loud")), {{"delayMs", 300}, {"times", 2}}));
        PlaylistCubit closed(*_repository, QStringLiteral("pl-loud"));
        QCoro::Task<void> pending = closed.fetchPlaylistContents(closed.playlistId());
        closed.close();
        // Attached after the loading state was emitted, so the list stays empty only if the late
        // answer emits nothing.
        KindRecorder rec(closed);
        QCoro::waitFor(std::move(pending));
        QCOMPARE(rec.kinds, QStringList());
        // The state stays where close() found it; the answer is dropped, not stored silently.
        QCOMPARE(closed.kindName(), QStringLiteral("PlaylistLoading"));

        // A page that went away before the answer: the holder is gone and nothing touches it.
        QObject page;
        QPointer<PlaylistCubit> owned = _repository->createCubit(QStringLiteral("pl-loud"), &page);
        QVERIFY(owned);
        QCOMPARE(owned->parent(), &page);
        QCoro::Task<void> orphan = owned->fetchPlaylistContents(owned->playlistId());
        // Deleting a child takes it off its parent's list, so the page does not delete it again,
        // and the QPointer turns null.
        delete owned.data();
        // The task outlives its cubit. Waiting for it runs the rest of the coroutine with the
        // object gone, where touching a member would be a use after free.
        QCoro::waitFor(std::move(orphan));
        QVERIFY(!owned);
    }
};

QTEST_GUILESS_MAIN(TestPlaylistContents)
#include "test_playlist_contents.moc"
