/*
 * Tests two small services against one reference server: the server info shown by
 * ServerStatusCubit and the song requests sent by RequestsCubit through its repository. The API
 * objects and the login are shared by the whole run, while each test builds its own cubit, so it
 * begins in the initial state. Before each test the faults, stored mails, request log and server
 * address are reset. The tables pair an injected answer with the state and text it must lead to,
 * and further tests check what was sent, what was stored and which of two overlapping answers
 * counts.
 */
#include "api_harness.h"

#include "app/service/api/requests/requests_api.h"
#include "app/service/api/requests/requests_cubit.h"
#include "app/service/api/requests/requests_repository.h"
#include "app/service/api/status/server_status_api.h"
#include "app/service/api/status/server_status_cubit.h"

using namespace orvelle;
using namespace orvelle::test;

namespace {
const QString infoPath = QStringLiteral("/api/info");
const QString mailsPath = QStringLiteral("/api/mails");
} // namespace

class TestStatusAndRequests : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // The order of these members is the order of dependence: the repository refers to its API, and
    // both APIs to the harness's HTTP client. Destruction runs the other way round.
    ReferenceServer _server;
    std::unique_ptr<ApiHarness> _h;
    std::unique_ptr<ServerStatusApi> _statusApi;
    std::unique_ptr<RequestsApi> _requestsApi;
    std::unique_ptr<RequestsRepository> _requests;

    // An expected text ending in "…" is compared by its start only, anything else in full, so an
    // empty one demands an empty message. The check macros return from this helper and not from
    // the test that called it; the caller would run on after a failure, which is why the call
    // stands last there.
    static void checkText(const QString &actual, const QString &expected) {
        if (expected.endsWith(QStringLiteral("…")))
            QVERIFY2(actual.startsWith(expected.chopped(1)), qPrintable(actual));
        else
            QCOMPARE(actual, expected);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _h = std::make_unique<ApiHarness>(LoginPlace{_tmp.filePath(QStringLiteral("settings.json"))},
                                          _server.baseUrl());
        QVERIFY(_h->login());
        _statusApi = std::make_unique<ServerStatusApi>(*_h->http);
        _requestsApi = std::make_unique<RequestsApi>(*_h->http);
        _requests = std::make_unique<RequestsRepository>(*_requestsApi);
    }
    void init() {
        _server.clearFaults();
        // Mails stay on the server between tests, so the counts below are right only if the list
        // starts empty.
        _server.clearMails();
        _server.resetRequestLog();
        // Undoes the dead address that the "unreachable" rows write into the settings.
        QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, _server.baseUrl()));
    }
    void cleanupTestCase() { QCoro::waitFor(_h->auth->logout()); }

    void serverInfoLoads() {
        ServerStatusCubit cubit(*_statusApi);
        QCOMPARE(cubit.kindName(), QStringLiteral("ServerStatusInitial"));
        KindRecorder rec(cubit);
        QCoro::waitFor(cubit.getServerInfo());
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("ServerStatusLoading"), QStringLiteral("ServerStatusLoaded")}));
        // The version is a QVariant so that a missing one can be told from an empty text: it is
        // then an invalid QVariant.
        QCOMPARE(cubit.version(), QVariant(QStringLiteral("1.4.2-reference")));
        QCOMPARE(cubit.requestMailAnnouncement(),
                 QVariant(QStringLiteral("Tell us which song or album you would like to hear.")));
        QCOMPARE(cubit.requestMailCategories(),
                 QStringList({QStringLiteral("song"), QStringLiteral("album"), QStringLiteral("song_only")}));
    }

    // Three groups of rows: answers with missing parts that still load, failures of connection or
    // status that give an error without a message, and answers of the wrong shape whose message
    // names the offending field.
    void serverInfoOutcomes_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("message"); // whole, or its start when it ends in "…"

        // Wraps a body in a 200 answer, so that these rows differ in content alone.
        auto answer = [](const QJsonObject &body) { return QJsonObject{{"status", 200}, {"body", body}}; };
        QTest::newRow("no categories")
            << answer({{"version", "2"}, {"request_mail_announcement", "a"}}) << false << "ServerStatusLoaded"
            << QVariant(QStringLiteral("2")) << QStringList() << QString();
        // A JSON null counts as absent: the categories become an empty list, and the missing
        // version an invalid QVariant.
        QTest::newRow("null categories, no version")
            << answer({{"request_mail_announcement", "a"}, {"request_mail_categories", QJsonValue::Null}})
            << false << "ServerStatusLoaded" << QVariant() << QStringList() << QString();
        // Category names are passed on as they come; "x" is not checked against a known list.
        QTest::newRow("no announcement")
            << answer({{"version", "2"}, {"request_mail_categories", QJsonArray{"x"}}}) << false
            << "ServerStatusLoaded" << QVariant(QStringLiteral("2")) << QStringList{QStringLiteral("x")}
            << QString();
        QTest::newRow("unreachable") << QJsonObject() << true << "ServerStatusError" << QVariant()
                                     << QStringList() << QString();
        QTest::newRow("500") << QJsonObject{{"status", 500}} << false << "ServerStatusError" << QVariant()
                             << QStringList() << QString();
        QTest::newRow("closed") << QJsonObject{{"close", true}} << false << "ServerStatusError" << QVariant()
                                << QStringList() << QString();
        // A number is not converted: 2 is refused although "2" is accepted in the rows above.
        QTest::newRow("numeric version")
            << answer({{"version", 2}, {"request_mail_announcement", "a"}}) << false << "ServerStatusError"
            << QVariant() << QStringList() << "Exception: Invalid server info: \"version\" is not a text";
        QTest::newRow("announcement not text")
            << answer({{"request_mail_announcement", QJsonArray()}}) << false << "ServerStatusError"
            << QVariant() << QStringList()
            << "Exception: Invalid server info: \"request_mail_announcement\" is "
               "not a text";
        QTest::newRow("categories not a list")
            << answer({{"request_mail_categories", "song"}}) << false << "ServerStatusError" << QVariant()
            << QStringList()
            << "Exception: Invalid server info: \"request_mail_categories\" is "
               "not a list";
        // One wrong entry fails the whole answer; the good "a" before it is not kept, and the
        // categories stay empty.
        QTest::newRow("category not text")
            << answer({{"request_mail_categories", QJsonArray{"a", 1}}}) << false << "ServerStatusError"
            << QVariant() << QStringList()
            << "Exception: Invalid server info: \"request_mail_categories\" holds an "
               "entry that is not a text";
        QTest::newRow("array body") << QJsonObject{{"status", 200}, {"body", QJsonArray()}} << false
                                    << "ServerStatusError" << QVariant() << QStringList()
                                    << "Exception: Invalid server info: the answer is not a JSON object";
        QTest::newRow("malformed") << QJsonObject{{"malformedJson", true}} << false << "ServerStatusError"
                                   << QVariant() << QStringList()
                                   << "Exception: Invalid server info: Invalid JSON…";
    }

    void serverInfoOutcomes() {
        QFETCH(QJsonObject, rule);
        QFETCH(bool, unreachable);
        QFETCH(QString, kind);
        QFETCH(QVariant, version);
        QFETCH(QStringList, categories);
        QFETCH(QString, message);
        if (unreachable)
            QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, unreachableBaseUrl()));
        // An empty rule means that no fault is injected, as in the row where the server cannot be
        // reached.
        if (!rule.isEmpty())
            _server.injectFault(fault(infoPath, rule));
        ServerStatusCubit cubit(*_statusApi);
        QCoro::waitFor(cubit.getServerInfo());
        QCOMPARE(cubit.kindName(), kind);
        // Checked for error rows too: after a failure the version is invalid and the categories
        // are empty.
        QCOMPARE(cubit.version(), version);
        QCOMPARE(cubit.requestMailCategories(), categories);
        checkText(cubit.message(), message);
    }

    void anOlderInfoAnswerNeverReplacesANewerOne() {
        // Status and delay together make the older answer both late and bad, so letting it through
        // would show as an error state.
        _server.injectFault(fault(infoPath, {{"status", 500}, {"delayMs", 400}}));
        ServerStatusCubit cubit(*_statusApi);
        QCoro::Task<void> first = cubit.getServerInfo();
        // The second call may start only after the server has seen the first request. Otherwise
        // the second one could take the fault, and the test would no longer have the older answer
        // arriving last.
        QTRY_COMPARE(_server.requestCount(infoPath), 1);
        QCoro::waitFor(cubit.getServerInfo());
        QCOMPARE(cubit.kindName(), QStringLiteral("ServerStatusLoaded"));
        // The older call is waited for to its end; checking earlier would pass even if its failure
        // later replaced the loaded state.
        QCoro::waitFor(std::move(first));
        QCOMPARE(cubit.kindName(), QStringLiteral("ServerStatusLoaded"));
    }

    void requestIsSentAsTyped() {
        RequestsCubit cubit(*_requests);
        QCOMPARE(cubit.kindName(), QStringLiteral("RequestsInitial"));
        KindRecorder rec(cubit);
        // The leading blanks and the trailing newline must survive: the text is checked for being
        // blank but is not trimmed before it is sent.
        const QString typed = QStringLiteral("  Please add Kind of Blue \n");
        QCoro::waitFor(cubit.submitRequest(typed, QStringLiteral("album")));
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("RequestsSubmitting"), QStringLiteral("RequestsSuccess")}));
        const QJsonArray mails = _server.mails();
        QCOMPARE(mails.size(), 1);
        // Looks at what the server stored, and the log entry further down at what went over the
        // wire.
        QCOMPARE(mails[0].toObject().value(QStringLiteral("message")).toString(), typed);
        QCOMPARE(mails[0].toObject().value(QStringLiteral("category")).toString(), QStringLiteral("album"));
        const QJsonObject sent = requestsTo(_server, mailsPath)[0].toObject();
        QCOMPARE(sent.value(QStringLiteral("contentType")).toString(), QStringLiteral("application/json"));
        // Comparing the complete object also fails on a field too many, not just on a wrong value.
        QCOMPARE(sent.value(QStringLiteral("body")).toObject(),
                 QJsonObject({{QStringLiteral("category"), QStringLiteral("album")},
                              {QStringLiteral("message"), typed}}));
    }

    void blankRequestSendsNothing_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString();
        // Tabs and newlines count as blank as well as spaces.
        QTest::newRow("blanks") << QStringLiteral("   \t\n ");
    }

    void blankRequestSendsNothing() {
        QFETCH(QString, message);
        RequestsCubit cubit(*_requests);
        KindRecorder rec(cubit);
        QCoro::waitFor(cubit.submitRequest(message, QStringLiteral("song")));
        // Submitting is not even entered, so a blank text leaves the cubit as it was and causes no
        // request.
        QCOMPARE(rec.kinds, QStringList());
        QCOMPARE(cubit.kindName(), QStringLiteral("RequestsInitial"));
        QCOMPARE(requestsTo(_server, mailsPath).size(), 0);
    }

    // The rule behind the rows: when the error answer is a JSON object with a "message" that is
    // not null, that message is shown; in all other cases the fixed text is. The status code
    // itself does not appear in either.
    void requestFailures_data() {
        QTest::addColumn<QJsonObject>("rule");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("expected");
        // Unlike the song search, which reports "Connection refused", a request that cannot be
        // sent gives the fixed text.
        QTest::newRow("unreachable") << QJsonObject() << true << "Exception: Failed to submit request";
        QTest::newRow("400 with message")
            << QJsonObject{{"status", 400}, {"body", QJsonObject{{"message", "Too long"}}}} << false
            << "Exception: Too long";
        QTest::newRow("500 with message")
            << QJsonObject{{"status", 500}, {"body", QJsonObject{{"message", "Down"}}}} << false
            << "Exception: Down";
        // A number is accepted here and turned into text, so 42 is shown as "42".
        QTest::newRow("numeric message")
            << QJsonObject{{"status", 422}, {"body", QJsonObject{{"message", 42}}}} << false
            << "Exception: 42";
        QTest::newRow("null message")
            << QJsonObject{{"status", 400}, {"body", QJsonObject{{"message", QJsonValue::Null}}}} << false
            << "Exception: Failed to submit request";
        QTest::newRow("object without message")
            << QJsonObject{{"status", 400}, {"body", QJsonObject{{"error", "x"}}}} << false
            << "Exception: Failed to submit request";
        QTest::newRow("plain text") << QJsonObject{{"status", 400}, {"body", "nope"}} << false
                                    << "Exception: Failed to submit request";
        // The array holds the word "message" as an element, which must not be taken for a field of
        // that name.
        QTest::newRow("array") << QJsonObject{{"status", 400}, {"body", QJsonArray{"message"}}} << false
                               << "Exception: Failed to submit request";
        QTest::newRow("closed") << QJsonObject{{"close", true}} << false
                                << "Exception: Failed to submit request";
    }

    void requestFailures() {
        QFETCH(QJsonObject, rule);
        QFETCH(bool, unreachable);
        QFETCH(QString, expected);
        // Both ways of failing are prepared before the submission, since the address and the fault
        // take effect on the next request.
        if (unreachable)
            QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, unreachableBaseUrl()));
        if (!rule.isEmpty())
            _server.injectFault(fault(mailsPath, rule));
        RequestsCubit cubit(*_requests);
        QCoro::waitFor(cubit.submitRequest(QStringLiteral("A song"), QStringLiteral("song")));
        QCOMPARE(cubit.kindName(), QStringLiteral("RequestsFailure"));
        QCOMPARE(cubit.message(), expected);
        // An injected status answers in the server's place, so nothing was stored. (A closed
        // connection comes after the server handled the request.)
        if (rule.contains(QStringLiteral("status")))
            QCOMPARE(_server.mails().size(), 0);
    }

    void serverRejectionMessageIsShown() {
        // The reference server's own rejection: an unknown category.
        RequestsCubit cubit(*_requests);
        // No fault is injected here, so the text in the answer is made by the server and has to
        // pass through unchanged behind "Exception: ".
        QCoro::waitFor(cubit.submitRequest(QStringLiteral("A song"), QStringLiteral("poetry")));
        QCOMPARE(cubit.kindName(), QStringLiteral("RequestsFailure"));
        QCOMPARE(cubit.message(), QStringLiteral("Exception: Unknown category \"poetry\""));
        // The next submission goes through submitting again.
        KindRecorder rec(cubit);
        // The same cubit is used after its failure. The recorder was attached only now, so it
        // holds the second run alone, and a failure is shown not to block another try.
        QCoro::waitFor(cubit.submitRequest(QStringLiteral("A song"), QStringLiteral("song")));
        QCOMPARE(rec.kinds,
                 QStringList({QStringLiteral("RequestsSubmitting"), QStringLiteral("RequestsSuccess")}));
    }
};

// The tests need an event loop for timers and network but no windows, hence the main function
// without a GUI. The moc file is included below because the class with Q_OBJECT is declared in a
// source file.
QTEST_GUILESS_MAIN(TestStatusAndRequests)
#include "test_status_and_requests.moc"
