/*
 * Runs the whole application start-up against a reference server with a login already stored, and
 * checks which states the login and the server info end in. Each test prepares its own settings
 * folder and keyring service through storedLogin(), sets the server or the keyring into the
 * condition it needs, then waits for Application::create() and looks at the cubits, the request
 * log and what is still stored. SessionKeyring locks and unlocks the real default keyring over
 * D-Bus for the test that needs it shut. The server is shared by all tests, so request logs are
 * reset before counting.
 */
#include "api_harness.h"
#include "app/main.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/status/server_status_api.h"
#include "app/service/api/status/server_status_cubit.h"
#include "support/test_services.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>

using namespace orvelle;
using namespace orvelle::test;

namespace {

// A secret as the Secret Service carries it: session, parameters, value, content type.
struct ServiceSecret {
    // The order and types of these fields form the D-Bus signature (oayays); changing either makes
    // the service reject the secret.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// beginStructure and endStructure make the four values one D-Bus struct argument instead of four
// separate ones.
QDBusArgument &operator<<(QDBusArgument &argument, const ServiceSecret &secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Reads the fields in exactly the order they are written above. Qt needs both directions before
// the type can be registered with D-Bus.
const QDBusArgument &operator>>(const QDBusArgument &argument, ServiceSecret &secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro specialises a Qt template and so must stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(ServiceSecret)

namespace {

// The test session's default keyring, locked and unlocked the way a desktop does it: Lock through
// the Secret Service, unlock with the password scripts/test created it with (gnome-keyring's own
// call, as the Secret Service's Unlock would need a person at a prompt).
class SessionKeyring {
public:
    // Without this registration QtDBus cannot marshal a ServiceSecret held in a QVariant, and the
    // unlock call could not be sent.
    SessionKeyring() { qDBusRegisterMetaType<ServiceSecret>(); }
    // A failing QCOMPARE returns from the test function at once, so the destructor is what unlocks
    // the keyring on that path. The result is dropped because nothing can be reported from here.
    ~SessionKeyring() { (void)unlock(); } // never leave the session's keyring locked behind

    // Returns an empty string on success and the reason otherwise, so a test compares with
    // QString() and a failure prints the reason. unlock() follows the same convention.
    [[nodiscard]] QString lock() {
        QDBusMessage reply =
            service().call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection()}));
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorMessage();
        // A reply without an error is not taken as proof; the collection's own Locked property
        // decides.
        return isLocked() ? QString() : QStringLiteral("the keyring did not lock");
    }

    [[nodiscard]] QString unlock() {
        // The password has to travel inside a Secret Service session. The "plain" algorithm needs
        // no key exchange, so its input is just an empty string in a variant.
        const QDBusMessage opened = service().call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                                   QVariant::fromValue(QDBusVariant(QString())));
        if (opened.type() == QDBusMessage::ErrorMessage)
            return opened.errorMessage();
        // OpenSession answers with two values, the algorithm's output at index 0 and the session's
        // object path at index 1.
        const QDBusObjectPath session = opened.arguments().value(1).value<QDBusObjectPath>();
        QDBusInterface internal(kService, kServicePath,
                                QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
        // The parameters stay empty because a plain session has no encryption parameters to pass
        // on.
        const ServiceSecret password{
            session, {}, QByteArrayLiteral("orvelle-test"), QStringLiteral("text/plain")};
        const QDBusMessage reply =
            internal.call(QStringLiteral("UnlockWithMasterPassword"), QVariant::fromValue(collection()),
                          QVariant::fromValue(password));
        // Closed before the reply is examined, so the session does not stay open when the unlock
        // was refused.
        QDBusInterface(kService, session.path(), QStringLiteral("org.freedesktop.Secret.Session"))
            .call(QStringLiteral("Close"));
        if (reply.type() == QDBusMessage::ErrorMessage)
            return reply.errorMessage();
        return isLocked() ? QStringLiteral("the keyring did not unlock") : QString();
    }

private:
    static constexpr auto kService = "org.freedesktop.secrets";
    static constexpr auto kServicePath = "/org/freedesktop/secrets";

    static QDBusInterface service() {
        return QDBusInterface(kService, kServicePath, QStringLiteral("org.freedesktop.Secret.Service"));
    }
    // Looks up the collection behind the "default" alias on each call instead of assuming a fixed
    // keyring name.
    static QDBusObjectPath collection() {
        const QDBusReply<QDBusObjectPath> alias =
            service().call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        return alias.value();
    }
    // Builds a new interface each time, so the property is asked of the service as it stands after
    // the lock or unlock call.
    static bool isLocked() {
        QDBusInterface c(kService, collection().path(), QStringLiteral("org.freedesktop.Secret.Collection"));
        return c.property("Locked").toBool();
    }
};

} // namespace

// Start-up with a stored login: the server info is fetched, and waited for, before start-up goes on.
class TestApiStartup : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    ReferenceServer _server;
    int _runs = 0;

    // What one start-up is given, plus direct handles to two of its services. store and keychain
    // point to the same objects the registry holds, so a test sees what the application changed.
    struct Run {
        platform::ServiceRegistry services;
        std::shared_ptr<platform::PreferencesStore> store;
        std::shared_ptr<platform::Keychain> keychain;
    };

    // A stored login (entry and keyring token) and a server address, as a previous run left them.
    Run storedLogin(const QString &serverUrl, const QString &token) {
        // The counter is raised before use, giving "run1", "run2" and so on, so no test reads
        // settings left by another.
        const QString dir = _tmp.filePath(QStringLiteral("run%1").arg(++_runs));
        Run run;
        run.services = hostServices(dir + QStringLiteral("/data"), dir + QStringLiteral("/settings.json"));
        run.store = run.services.get<platform::PreferencesStore>();
        // A default LoginPlace brings a service name with a new UUID, which keeps this token apart
        // from real logins and from other runs.
        run.keychain = std::make_shared<platform::Keychain>(LoginPlace().keychainService);
        // Takes the place of the keychain hostServices() registered, so it must happen before the
        // application is created from these services.
        run.services.registerService<platform::Keychain>(QStringLiteral("keychain"), run.keychain);
        QCoro::waitFor(run.store->setString(settings_keys::serverUrl, serverUrl));
        // The entry holds only the user; the token goes to the keyring separately below.
        QCoro::waitFor(run.store->setString(settings_keys::loggedInUser,
                                            QStringLiteral(R"({"id":"user-tester","username":"tester"})")));
        QCoro::waitFor(run.keychain->write(AuthRepository::tokenKey, token));
        return run;
    }

private Q_SLOTS:
    void initTestCase() {
        // Requests give up after 1 s without progress instead of 30.
        qputenv("ORVELLE_TEST_HTTP_IDLE_LIMIT_MS", "1000");
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
    }

    void storedLoginFetchesServerInfoWithItsToken() {
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        Run run = storedLogin(_server.baseUrl(), token);
        // The login and set-up above may have reached the server; clearing the log here makes the
        // single /api/info request below start-up's own.
        _server.resetRequestLog();
        auto app = QCoro::waitFor(Application::create(run.services));
        QVERIFY(app);
        // Already finished when start-up returned.
        QCOMPARE(app->serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
        QCOMPARE(app->authCubit().kindName(), QStringLiteral("AuthAuthenticated"));
        const QJsonArray infos = requestsTo(_server, QStringLiteral("/api/info"));
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos[0].toObject().value(QStringLiteral("authorization")).toString(),
                 QStringLiteral("Bearer ") + token);
        // The temporary folder cleans up only files. The token sits in the session's keyring and
        // has to be removed by hand, as the other tests do too.
        QCoro::waitFor(run.keychain->remove(AuthRepository::tokenKey));
    }

    void storedLoginAndUnreachableServerStillStarts() {
        Run run = storedLogin(unreachableBaseUrl(), QStringLiteral("some-token"));
        auto app = QCoro::waitFor(Application::create(run.services));
        QVERIFY(app);
        QCOMPARE(app->serverStatusCubit().kindName(), QStringLiteral("ServerStatusError"));
        QCOMPARE(app->authCubit().kindName(), QStringLiteral("AuthAuthenticated"));
        // The failure changed nothing that was stored.
        QCOMPARE(run.store->getString(settings_keys::loggedInUser),
                 QStringLiteral(R"({"id":"user-tester","username":"tester"})"));
        QCOMPARE(QCoro::waitFor(run.keychain->read(AuthRepository::tokenKey)),
                 std::optional<QString>(QStringLiteral("some-token")));
        QCoro::waitFor(run.keychain->remove(AuthRepository::tokenKey));
    }

    void storedLoginAndSilentServerStillStarts() {
        // The server takes the connection and does not answer for far longer than the limit.
        _server.injectFault(fault(QStringLiteral("/api/info"), {{"delayMs", 20000}, {"times", 0}}));
        Run run = storedLogin(_server.baseUrl(), QStringLiteral("whatever"));
        QElapsedTimer clock;
        clock.start();
        auto app = QCoro::waitFor(Application::create(run.services));
        QVERIFY(app);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(app->serverStatusCubit().kindName(), QStringLiteral("ServerStatusError"));
        // It fails as any network failure of the server info does.
        const auto result = waitValue(ServerStatusApi(app->httpClient()).getServerInfo());
        QVERIFY(result.isErr());
        QCOMPARE(result.error().toString(), QStringLiteral("Exception: Network error: Timed out"));
        // Cleared only now because the second request above needs the silent server as well.
        _server.clearFaults();
        QCoro::waitFor(run.keychain->remove(AuthRepository::tokenKey));
    }

    void lockedKeyringAtStartUp() {
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!token.isEmpty());
        // The token must be written before the keyring is locked, as a locked keyring would not
        // take it.
        Run run = storedLogin(_server.baseUrl(), token);
        SessionKeyring keyring;
        QCOMPARE(keyring.lock(), QString());
        _server.resetRequestLog();

        auto app = QCoro::waitFor(Application::create(run.services));
        QVERIFY(app);
        QCOMPARE(app->authCubit().kindName(), QStringLiteral("AuthAuthenticated"));
        QCOMPARE(app->serverStatusCubit().kindName(), QStringLiteral("ServerStatusError"));
        // Asked again, the keyring is still locked: the request fails naming it and never goes out.
        ServerStatusApi api(app->httpClient());
        const auto refused = waitValue(api.getServerInfo());
        QVERIFY(refused.isErr());
        QVERIFY2(refused.error().toString().startsWith(QStringLiteral(
                     "Exception: Network error: The desktop keyring did not give the login token")),
                 qPrintable(refused.error().toString()));
        // The log was reset before start-up, so zero covers both start-up's own attempt and the
        // refused one.
        QCOMPARE(requestsTo(_server, QStringLiteral("/api/info")).size(), 0);

        // Unlocked later: the next request asks again and carries the token.
        QCOMPARE(keyring.unlock(), QString());
        QCoro::waitFor(app->serverStatusCubit().getServerInfo());
        QCOMPARE(app->serverStatusCubit().kindName(), QStringLiteral("ServerStatusLoaded"));
        // From then on the token is in memory, whatever the keyring does.
        QCOMPARE(keyring.lock(), QString());
        QVERIFY(waitValue(api.getServerInfo()).isOk());
        const QJsonArray infos = requestsTo(_server, QStringLiteral("/api/info"));
        // One request from the cubit after unlocking and one from the api after locking again; the
        // refused ones never reached the server.
        QCOMPARE(infos.size(), 2);
        for (const QJsonValue &info : infos)
            QCOMPARE(info[QStringLiteral("authorization")].toString(), QStringLiteral("Bearer ") + token);
        // Removing the token below needs an open keyring.
        QCOMPARE(keyring.unlock(), QString());
        QCoro::waitFor(run.keychain->remove(AuthRepository::tokenKey));
    }

    void serverInfoOfTheWrongShapeStillStarts() {
        // Valid JSON with status 200, but the array [1] where the server info is expected, so the
        // failure comes from reading the answer and not from the network.
        _server.injectFault(fault(QStringLiteral("/api/info"), {{"status", 200}, {"body", QJsonArray{1}}}));
        Run run = storedLogin(_server.baseUrl(), QStringLiteral("whatever"));
        auto app = QCoro::waitFor(Application::create(run.services));
        QVERIFY(app);
        QCOMPARE(app->serverStatusCubit().kindName(), QStringLiteral("ServerStatusError"));
        QCoro::waitFor(run.keychain->remove(AuthRepository::tokenKey));
    }
};

// Runs the tests under a QCoreApplication: the event loop that network and D-Bus need, without a
// display.
QTEST_GUILESS_MAIN(TestApiStartup)
#include "test_api_startup.moc"
