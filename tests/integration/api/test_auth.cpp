/*
 * Drives login, logout and the loading of stored logins against a reference server, and compares
 * what ends up in the settings entry, in the keyring and in the Authorization header the server
 * saw. Tests take a new LoginPlace, so no login leaks from one to another; the server is shared
 * and init() resets it. A restart is played by building a second harness on the same place. Tests
 * of stored entries write the settings file first, because the harness loads the login in its
 * constructor.
 */
#include "api_harness.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/status/server_status_api.h"

using namespace orvelle;
using namespace orvelle::test;

// Uses the login classes without the whole application. A cubit is built on a harness that has
// already loaded, and takes its first state from the repository at that moment.
class TestAuth : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    ReferenceServer _server;
    // Numbers the settings files, the first being settings-1.json.
    int _places = 0;

    // Only the settings file is given. The keyring service falls to its default with a new UUID,
    // so two places never share a token.
    LoginPlace newPlace() { return {_tmp.filePath(QStringLiteral("settings-%1.json").arg(++_places))}; }

    // The Authorization header of the last info request, or null when it carried none.
    QJsonValue lastAuthorization() {
        // Undefined means that no request arrived at all. It is not the same as null: isNull() is
        // false for it, so a check for a missing header also fails when the request was never
        // sent.
        const QJsonArray infos = requestsTo(_server, QStringLiteral("/api/info"));
        return infos.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                               : infos.last().toObject().value(QStringLiteral("authorization"));
    }

    // The answer is dropped because only the header in the server's log matters to the callers.
    void sendInfoRequest(ApiHarness &h) {
        ServerStatusApi api(*h.http);
        (void)waitValue(api.getServerInfo());
    }

private Q_SLOTS:
    // The limit separates the two delays used below: a login answer after 300 ms still succeeds,
    // one after 3000 ms fails as timed out.
    void initTestCase() {
        // A server that holds its answer back for 3 s counts as one that never answers.
        qputenv("ORVELLE_TEST_HTTP_IDLE_LIMIT_MS", "1000");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
    }
    // Qt Test calls this before each test function and before each data row, so a fault rule from
    // one row cannot reach the login that prepares the next.
    void init() {
        _server.clearFaults();
        _server.resetRequestLog();
    }

    void loginStoresEntryWithoutTokenAndTokenInKeyring() {
        const LoginPlace place = newPlace();
        QString token;
        {
            // The inner scope ends the first harness before the second one opens the same settings
            // file, as a program would end before it is started again.
            ApiHarness h(place, _server.baseUrl());
            // A slow answer is still an answer.
            _server.injectFault(
                fault(QStringLiteral("/api/users/login"), {{QStringLiteral("delayMs"), 300}}));
            AuthCubit cubit(*h.auth);
            // Connected before the login starts, or the AuthLoading state would be missed.
            KindRecorder rec(cubit);
            QCoro::waitFor(cubit.login(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
            QCOMPARE(rec.kinds,
                     QStringList({QStringLiteral("AuthLoading"), QStringLiteral("AuthAuthenticated")}));
            QCOMPARE(cubit.username(), ReferenceServer::testUserName());
            QCOMPARE(cubit.userId(), ReferenceServer::testUserId());

            // Compared as exact text, which also proves that no token field was written beside the
            // id and the name.
            QCOMPARE(h.store->getString(settings_keys::loggedInUser),
                     QStringLiteral(R"({"id":"user-tester","username":"tester"})"));
            const auto stored = QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey));
            QVERIFY(stored && !stored->isEmpty());
            // Copied out of the scope so that the header sent after the restart can be compared
            // with it.
            token = *stored;
        }
        // After a restart: authenticated from the stores, and requests carry the same token.
        ApiHarness again(place, _server.baseUrl());
        // No login is called on this harness, so the state can only come from what the first one
        // stored.
        AuthCubit cubit(*again.auth);
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthAuthenticated"));
        QCOMPARE(cubit.username(), ReferenceServer::testUserName());
        sendInfoRequest(again);
        QCOMPARE(lastAuthorization().toString(), QStringLiteral("Bearer ") + token);
    }

    // Each row makes the login fail in one way, by password, address or fault rule. An empty rule
    // leaves the server as it is.
    void failedLoginStoresNothing_data() {
        QTest::addColumn<QString>("server");   // "reference", "unreachable" or "none"
        QTest::addColumn<QJsonObject>("rule"); // a fault on the login path, if any
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected"); // the whole message, or its start when it ends in "…"
        // With true, the earlier login must survive the failure; with false, nothing may appear
        // where nothing was.
        QTest::addColumn<bool>("loggedInBefore");

        const QString good = ReferenceServer::testPassword();
        QTest::newRow("wrong password") << "reference" << QJsonObject() << "wrong"
                                        << "Exception: Invalid username or password" << false;
        QTest::newRow("wrong password, logged in before")
            << "reference" << QJsonObject() << "wrong"
            << "Exception: Invalid username or password" << true;
        // The password is right in the rows from here on, so that the failure comes from the
        // server or the connection alone.
        QTest::newRow("server error") << "reference" << QJsonObject{{"status", 500}} << good
                                      << "Exception: Network error: HTTP 500 Internal Server Error" << true;
        QTest::newRow("403") << "reference" << QJsonObject{{"status", 403}} << good
                             << "Exception: Network error: HTTP 403 Forbidden" << false;
        QTest::newRow("unreachable") << "unreachable" << QJsonObject() << good
                                     << "Exception: Network error: Connection refused" << true;
        QTest::newRow("no address") << "none" << QJsonObject() << good
                                    << "Exception: Network error: No server address set" << false;
        QTest::newRow("connection closed") << "reference" << QJsonObject{{"close", true}} << good
                                           << "Exception: Network error: Connection closed" << true;
        // 3000 ms is above the idle limit of 1000 ms set in initTestCase, so the client gives up
        // before the answer comes.
        QTest::newRow("no answer") << "reference" << QJsonObject{{"delayMs", 3000}} << good
                                   << "Exception: Network error: Timed out" << true;
        // Only the start is fixed, as the row does not pin down how the cut is reported.
        QTest::newRow("cut body") << "reference" << QJsonObject{{"truncate", true}} << good << "Exception: …"
                                  << false;
        QTest::newRow("malformed JSON") << "reference" << QJsonObject{{"malformedJson", true}} << good
                                        << "Exception: Invalid login answer: Invalid JSON…" << true;
        // From here on the answers arrive whole with status 200 and valid JSON, but with content
        // the login must refuse. This one has an id and a name and lacks the token.
        QTest::newRow("no token") << "reference"
                                  << QJsonObject{{"status", 200},
                                                 {"body", QJsonObject{{"id", "u"}, {"username", "n"}}}}
                                  << good << "Exception: Invalid login answer: \"token\" is not a text"
                                  << false;
        // The number 7 is refused and not turned into the text "7".
        QTest::newRow("numeric id")
            << "reference"
            << QJsonObject{{"status", 200},
                           {"body", QJsonObject{{"id", 7}, {"username", "n"}, {"token", "t"}}}}
            << good << "Exception: Invalid login answer: \"id\" is not a text" << true;
        QTest::newRow("array body") << "reference" << QJsonObject{{"status", 200}, {"body", QJsonArray{1}}}
                                    << good << "Exception: Invalid login answer: not a JSON object" << false;
        // In a header, the line break in this token would end the Authorization line and start
        // another one. The login refuses it before anything is stored.
        QTest::newRow("token with line break")
            << "reference"
            << QJsonObject{{"status", 200},
                           {"body", QJsonObject{{"id", "u"}, {"username", "n"}, {"token", "a\r\nX: y"}}}}
            << good << "Exception: Invalid login answer: \"token\" holds characters a header cannot carry"
            << false;
    }

    void failedLoginStoresNothing() {
        QFETCH(QString, server);
        QFETCH(QJsonObject, rule);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QFETCH(bool, loggedInBefore);

        // Starts with the working address even for the rows without one, because the earlier login
        // needs it.
        ApiHarness h(newPlace(), _server.baseUrl());
        // Both stay empty when there was no earlier login. The comparisons at the end then demand
        // that there is still no entry and no token, so one pair of checks serves both cases.
        std::optional<QString> entryBefore;
        std::optional<QString> tokenBefore;
        if (loggedInBefore) {
            // Has to come before the address is changed and the fault is set, or this login would
            // fail as well.
            QVERIFY(h.login());
            entryBefore = h.store->getString(settings_keys::loggedInUser);
            tokenBefore = QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey));
        }
        // Changing the setting is enough: the harness reads the base address from the store again
        // for every request.
        if (server == QLatin1String("unreachable"))
            QCoro::waitFor(h.store->setString(settings_keys::serverUrl, unreachableBaseUrl()));
        else if (server == QLatin1String("none"))
            QCoro::waitFor(h.store->setString(settings_keys::serverUrl, QString()));
        if (!rule.isEmpty())
            _server.injectFault(fault(QStringLiteral("/api/users/login"), rule));

        AuthCubit cubit(*h.auth);
        QCoro::waitFor(cubit.login(ReferenceServer::testUserName(), password));
        // The attempt ends in the error state even when an earlier login is still stored.
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthError"));
        // The client's texts carry no prefix of their own; the log-in adds it once.
        QVERIFY2(cubit.message().count(QStringLiteral("Network error")) <= 1, qPrintable(cubit.message()));
        // The mark is a single QChar, so chopped(1) removes just that: "Exception: …" is checked
        // as a message starting with "Exception: ".
        if (expected.endsWith(QStringLiteral("…")))
            QVERIFY2(cubit.message().startsWith(expected.chopped(1)), qPrintable(cubit.message()));
        else
            QCOMPARE(cubit.message(), expected);

        QCOMPARE(h.store->getString(settings_keys::loggedInUser), entryBefore);
        // Checked apart from the settings entry, since the two are stored in different places and
        // one could change without the other.
        QCOMPARE(QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey)), tokenBefore);
    }

    // Sends the same request before login, after it and after logout on one harness, so the header
    // must follow the change without a restart.
    void authorizationHeaderFollowsTheLogin() {
        ApiHarness h(newPlace(), _server.baseUrl());
        sendInfoRequest(h);
        // Null and not Undefined, so this also shows that the request did reach the server.
        QVERIFY(lastAuthorization().isNull());

        QVERIFY(h.login());
        // The dereference relies on the login just checked; without a stored token the optional
        // would be empty.
        const QString token = *QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey));
        sendInfoRequest(h);
        QCOMPARE(lastAuthorization().toString(), QStringLiteral("Bearer ") + token);

        // Built after h.login(), which goes to the repository directly, so the cubit starts out
        // logged in.
        AuthCubit cubit(*h.auth);
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthAuthenticated"));
        KindRecorder rec(cubit);
        QCoro::waitFor(cubit.logout());
        // Logging out goes to AuthInitial in one step, with no AuthLoading before it.
        QCOMPARE(rec.kinds, QStringList{QStringLiteral("AuthInitial")});
        QVERIFY(!h.store->contains(settings_keys::loggedInUser));
        QCOMPARE(QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey)), std::nullopt);
        // Shows that the token is gone from memory too and not just from the two stores.
        sendInfoRequest(h);
        QVERIFY(lastAuthorization().isNull());
    }

    // In each row the entry exists but gives no user. "[1]" is valid JSON and still refused,
    // because a login has to be an object.
    void unreadableStoredLogin_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("empty") << QString();
        QTest::newRow("not JSON") << QStringLiteral("{nope");
        QTest::newRow("an array") << QStringLiteral("[1]");
    }

    void unreadableStoredLogin() {
        QFETCH(QString, entry);
        const LoginPlace place = newPlace();
        {
            // This store is closed before the harness opens the same file, so the harness reads
            // the entry from disk as a new start would.
            platform::PreferencesStore store(place.settingsFile);
            QCoro::waitFor(store.setString(settings_keys::loggedInUser, entry));
        }
        ApiHarness h(place, _server.baseUrl());
        // The two answers differ on purpose of the check: isLoggedIn() is true because an entry is
        // there, while loggedInUser() is empty because it cannot be read. The cubit follows the
        // second.
        QVERIFY(h.auth->isLoggedIn());
        QVERIFY(!h.auth->loggedInUser());
        AuthCubit cubit(*h.auth);
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthInitial"));

        // The authorization step refuses: the request fails before it is sent.
        ServerStatusApi api(*h.http);
        const auto result = waitValue(api.getServerInfo());
        QVERIFY(result.isErr());
        QCOMPARE(result.error().toString(),
                 QStringLiteral("Exception: Network error: The stored login cannot be read; log in again"));
        // The error above could also come from an answer; the empty log proves that nothing was
        // sent.
        QCOMPARE(requestsTo(_server, QStringLiteral("/api/info")).size(), 0);
        QCOMPARE(h.store->getString(settings_keys::loggedInUser), entry); // left as it was
    }

    // A missing id or token does not make the entry unreadable. Both come back as empty texts and
    // the user name is still given.
    void onlyUserNameStored() {
        const LoginPlace place = newPlace();
        {
            platform::PreferencesStore store(place.settingsFile);
            QCoro::waitFor(
                store.setString(settings_keys::loggedInUser, QStringLiteral(R"({"username":"solo"})")));
        }
        ApiHarness h(place, _server.baseUrl());
        const auto user = h.auth->loggedInUser();
        QVERIFY(user);
        QCOMPARE(user->username, QStringLiteral("solo"));
        QCOMPARE(user->id, QString());
        QCOMPARE(user->token, QString());
    }

    // Entries of the older form hold the token in the settings file. Loading one must put the
    // token in the keyring, rewrite the entry without it and leave the login usable.
    void tokenInOldEntryMovesToKeyring() {
        // A token the server issued, so that it can be followed from the old entry to the header.
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        const LoginPlace place = newPlace();
        {
            platform::PreferencesStore store(place.settingsFile);
            QCoro::waitFor(store.setString(
                settings_keys::loggedInUser,
                QStringLiteral(R"({"id":"user-tester","username":"tester","token":"%1"})").arg(token)));
        }
        // The move happens here, in the load() that the constructor waits for. The checks below
        // need no further call.
        ApiHarness h(place, _server.baseUrl());
        AuthCubit cubit(*h.auth);
        QCOMPARE(cubit.kindName(), QStringLiteral("AuthAuthenticated"));
        QCOMPARE(h.store->getString(settings_keys::loggedInUser),
                 QStringLiteral(R"({"id":"user-tester","username":"tester"})"));
        QCOMPARE(QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey)), std::optional<QString>(token));
        // The settings file on disk holds no token either.
        QFile file(place.settingsFile);
        // Reads the raw file because the store's own answer could be right while the file still
        // held the old text.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(token.toUtf8()));
        sendInfoRequest(h);
        QCOMPARE(lastAuthorization().toString(), QStringLiteral("Bearer ") + token);
    }
};

// A QCoreApplication is enough, since no test shows a window.
QTEST_GUILESS_MAIN(TestAuth)
#include "test_auth.moc"
