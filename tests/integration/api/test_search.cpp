/*
 * Checks the song search end to end: text goes into a SearchCubit, through SongsApi and over HTTP
 * to a local reference server, and the tests look at the cubit's states, its results and the
 * server's request log. The server, the login and the API object live for the whole run, while
 * each test and each data row starts with a new cubit, no faults and an empty log. Typing is
 * tested through onSearchChanged and its debounce time; direct calls of searchSongs return a task
 * to wait for instead. A fault must be injected before the search it is meant for.
 */
#include "api_harness.h"

#include "app/service/api/search/search_cubit.h"
#include "app/service/api/songs/songs_api.h"

using namespace orvelle;
using namespace orvelle::test;
using namespace std::chrono_literals;

namespace {
const QString searchPath = QStringLiteral("/api/songs/search");
// Short, so the tests are quick; nothing below depends on how fast the machine is.
constexpr auto debounce = 40ms;
} // namespace

class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Members are destroyed in reverse order, so the cubit goes before the API it refers to, and
    // that before the harness, the server and the folder with the settings file.
    ReferenceServer _server;
    std::unique_ptr<ApiHarness> _h;
    std::unique_ptr<SongsApi> _api;
    std::unique_ptr<SearchCubit> _cubit;

    // A state without results gives an empty list here, so comparing titles fails cleanly instead
    // of reading an absent value.
    QStringList titles() const {
        QStringList out;
        for (const Song &s : _cubit->state()->results().value_or(QList<Song>()))
            out.append(s.title);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _h = std::make_unique<ApiHarness>(LoginPlace{_tmp.filePath(QStringLiteral("settings.json"))},
                                          _server.baseUrl());
        QVERIFY(_h->login());
        _api = std::make_unique<SongsApi>(*_h->http);
    }
    void init() {
        _server.clearFaults();
        _server.resetRequestLog();
        // The address is a stored setting that outlives a test: without this, the "unreachable"
        // row of failures() would leave the rows after it with a dead address.
        QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, _server.baseUrl()));
        _cubit = std::make_unique<SearchCubit>(*_api, debounce);
    }
    void cleanupTestCase() {
        _cubit.reset();
        QCoro::waitFor(_h->auth->logout());
    }

    void fastTypingSendsOneRequest() {
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchInitial"));
        KindRecorder rec(*_cubit);
        // Three changes within one turn of the event loop: far inside the debounce time.
        _cubit->onSearchChanged(QStringLiteral("B"));
        _cubit->onSearchChanged(QStringLiteral("Bl"));
        _cubit->onSearchChanged(QStringLiteral("Blu"));
        // Loading is announced at once for every change, before the debounce time is over, and
        // equal kinds in a row are all recorded.
        QCOMPARE(rec.kinds, QStringList(3, QStringLiteral("SearchLoading")));
        QVERIFY(_cubit->isDebouncePending());
        QTRY_COMPARE(_cubit->kindName(), QStringLiteral("SearchLoaded"));
        // Three Loading entries come from the three changes, the fourth from the search that
        // starts when the timer ends.
        QCOMPARE(rec.kinds, QStringList({QStringLiteral("SearchLoading"), QStringLiteral("SearchLoading"),
                                         QStringLiteral("SearchLoading"), QStringLiteral("SearchLoading"),
                                         QStringLiteral("SearchLoaded")}));
        const QJsonArray sent = requestsTo(_server, searchPath);
        // Only the last text is sent; "B" and "Bl" were replaced while the timer was still
        // running.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].toObject().value(QStringLiteral("query")).toString(), QStringLiteral("q=Blu"));
        QVERIFY(titles().contains(QStringLiteral("Blue Moon Rising")));
        QCOMPARE(_cubit->results()->count(), titles().size());
        QCOMPARE(_cubit->results()->at(0).title, titles()[0]);
    }

    void clearingCancelsThePendingSearch() {
        KindRecorder rec(*_cubit);
        _cubit->onSearchChanged(QStringLiteral("Blu"));
        // An empty text skips Loading and the debounce time: it stops the timer and returns to the
        // initial state within the call.
        _cubit->onSearchChanged(QString());
        QCOMPARE(rec.kinds, QStringList({QStringLiteral("SearchLoading"), QStringLiteral("SearchInitial")}));
        QVERIFY(!_cubit->isDebouncePending());
        // Well past the debounce time, still nothing was sent.
        QTest::qWait(int(debounce.count()) * 5);
        QCOMPARE(requestsTo(_server, searchPath).size(), 0);
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchInitial"));
    }

    void clearingWhileARequestIsInFlightWins() {
        _server.injectFault(fault(searchPath, {{"delayMs", 300}}));
        // What the debounce timer starts, started here so the test can wait for its end.
        QCoro::Task<void> inFlight = _cubit->searchSongs(QStringLiteral("Blue"));
        // The task runs from the moment it is created, so the text is cleared while the answer is
        // held back for 300 ms.
        _cubit->onSearchChanged(QString());
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchInitial"));
        QCoro::waitFor(std::move(inFlight));
        // The one logged request shows that the search really went out, so its late answer was
        // dropped and not merely never asked for.
        QCOMPARE(requestsTo(_server, searchPath).size(), 1);
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchInitial"));
    }

    void anAnswerForAnEarlierTextNeverShowsUnderALaterOne() {
        _server.injectFault(fault(searchPath, {{"delayMs", 400}}));
        QCoro::Task<void> early = _cubit->searchSongs(QStringLiteral("Blue"));
        // The delay applies to the next matching request. Waiting until the first one is logged
        // makes sure that it, and not the later search, is held back.
        QTRY_COMPARE(requestsTo(_server, searchPath).size(), 1);
        QCoro::waitFor(_cubit->searchSongs(QStringLiteral("Green Light")));
        QCOMPARE(titles(), QStringList{QStringLiteral("Green Light")});
        const auto later = _cubit->state();
        QCoro::waitFor(std::move(early));
        // Compares the whole state, so the early answer may not bring any change, not even one
        // that leaves the titles alike.
        QCOMPARE(_cubit->state(), later);
    }

    // The expected text is form encoding: a blank becomes "+", so a typed plus must become "%2B"
    // or the server would read it as a blank. Blanks alone are neither trimmed nor skipped.
    void queryEncoding_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("sent");
        QTest::newRow("blank") << "Blue Moon"
                               << "q=Blue+Moon";
        QTest::newRow("three blanks") << "   "
                                      << "q=+++";
        QTest::newRow("plus") << "a+b"
                              << "q=a%2Bb";
        QTest::newRow("reserved") << "rock&roll=x?#/"
                                  << "q=rock%26roll%3Dx%3F%23%2F";
        QTest::newRow("percent") << "100%"
                                 << "q=100%25";
        QTest::newRow("unreserved") << "a-b_c.d~e"
                                    << "q=a-b_c.d~e";
        // "é" is U+00E9, in UTF-8 the two bytes C3 A9, and each byte is escaped on its own.
        QTest::newRow("non-ASCII") << QStringLiteral("Caf\u00e9") << "q=Caf%C3%A9";
    }

    void queryEncoding() {
        QFETCH(QString, query);
        QFETCH(QString, sent);
        QCOMPARE(SongsApi::encodeQuery(query), sent);
        // The same text also goes over the wire, which would reveal a second encoding on the way,
        // such as "%2B" turning into "%252B".
        QCoro::waitFor(_cubit->searchSongs(query));
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchLoaded"));
        const QJsonArray log = requestsTo(_server, searchPath);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].toObject().value(QStringLiteral("query")).toString(), sent);
    }

    void serverDecodesTheQueryAsTyped() {
        QCoro::waitFor(_cubit->searchSongs(QStringLiteral("Blue Moon")));
        QCOMPARE(titles(), QStringList{QStringLiteral("Blue Moon Rising")});
        QCoro::waitFor(_cubit->searchSongs(QStringLiteral("Caf\u00e9")));
        QCOMPARE(titles().size(), 1);
        QCoro::waitFor(_cubit->searchSongs(QStringLiteral("nothing like this")));
        // Finding nothing is a success with an empty list, not an error.
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchLoaded"));
        QVERIFY(_cubit->state()->results()->isEmpty());
    }

    void failures_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("expected"); // whole, or its start when it ends in "…"
        QTest::newRow("unreachable") << QJsonObject() << true << "Exception: Connection refused";
        QTest::newRow("500") << QJsonObject{{"status", 500}} << false
                             << "Exception: HTTP 500 Internal Server Error";
        QTest::newRow("401") << QJsonObject{{"status", 401}} << false << "Exception: HTTP 401 Unauthorized";
        // Only the start "Exception: " is fixed for a broken connection; the rest of the text is
        // left open.
        QTest::newRow("closed") << QJsonObject{{"close", true}} << false << "Exception: …";
        QTest::newRow("cut body") << QJsonObject{{"truncate", true}} << false << "Exception: …";
        QTest::newRow("malformed") << QJsonObject{{"malformedJson", true}} << false
                                   << "Exception: Invalid search answer: Invalid JSON…";
        QTest::newRow("an object") << QJsonObject{{"status", 200}, {"body", QJsonObject{{"ID", "x"}}}}
                                   << false
                                   << "Exception: Invalid search answer: the answer is not a JSON array";
        QTest::newRow("unreadable song")
            << QJsonObject{{"status", 200}, {"body", QJsonArray{QJsonObject{{"ID", 3}}}}} << false
            << "Exception: Invalid search answer: Song: \"ID\" must be a string, found a number";
        QTest::newRow("not an object")
            << QJsonObject{{"status", 200}, {"body", QJsonArray{1}}} << false
            << "Exception: Invalid search answer: an element of the answer is not a JSON object";
    }

    void failures() {
        QFETCH(QJsonObject, rule);
        QFETCH(bool, unreachable);
        QFETCH(QString, expected);
        // The API object was built long before; changing the stored address is enough to redirect
        // its next request.
        if (unreachable)
            QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, unreachableBaseUrl()));
        if (!rule.isEmpty())
            _server.injectFault(fault(searchPath, rule));
        QCoro::waitFor(_cubit->searchSongs(QStringLiteral("Blue")));
        QCOMPARE(_cubit->kindName(), QStringLiteral("SearchError"));
        // chopped(1) drops the "…", a single UTF-16 unit, and leaves the start that the message
        // must have.
        if (expected.endsWith(QStringLiteral("…")))
            QVERIFY2(_cubit->message().startsWith(expected.chopped(1)), qPrintable(_cubit->message()));
        else
            QCOMPARE(_cubit->message(), expected);
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
