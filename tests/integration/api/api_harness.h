#pragma once

// The login, settings and HTTP client wired as start-up wires them, against a reference server.

#include "app/service/api/auth/auth_api.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/http/http_client.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences/preferences_store.h"
#include "reference_server_process.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

namespace orvelle::test {

template <typename T> QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T> *out) {
    out->emplace(co_await std::move(task));
}

// QCoro::waitFor for values without a default constructor (Result).
template <typename T> T waitValue(QCoro::Task<T> task) {
    std::optional<T> out;
    QCoro::waitFor(storeResult(std::move(task), &out));
    return std::move(*out);
}

// Where a harness keeps its login: a settings file and a keyring service of its own, so that a
// second harness on the same place acts as the program after a restart.
struct LoginPlace {
    QString settingsFile;
    QString keychainService =
        QStringLiteral("OrvelleTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

class ApiHarness {
public:
    ApiHarness(const LoginPlace &place, const QString &serverUrl)
        : store(std::make_unique<platform::PreferencesStore>(place.settingsFile))
        , http(std::make_unique<platform::HttpClient>())
        , keychain(std::make_unique<platform::Keychain>(place.keychainService))
        , authApi(std::make_unique<AuthApi>(*http))
        , auth(std::make_unique<AuthRepository>(*authApi, *store, *keychain)) {
        if (!serverUrl.isNull())
            QCoro::waitFor(store->setString(settings_keys::serverUrl, serverUrl));
        // The request rule of start-up: the token asked for again while missing, the base address
        // from the settings, then the authorization.
        http->addAsyncInterceptor(
            [this](platform::HttpRequest &request) { return auth->requestToken(request); });
        http->addInterceptor([this](platform::HttpRequest &request) {
            request.baseUrl = store->getString(settings_keys::serverUrl).value_or(QString());
            auth->authorize(request);
        });
        QCoro::waitFor(auth->load());
    }

    // Logs in as the seed's test user; false when that failed.
    bool login() {
        const auto result =
            waitValue(auth->login(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
        return result.isOk();
    }

    std::unique_ptr<platform::PreferencesStore> store;
    std::unique_ptr<platform::HttpClient> http;
    std::unique_ptr<platform::Keychain> keychain;
    std::unique_ptr<AuthApi> authApi;
    std::unique_ptr<AuthRepository> auth;
};

// A fault rule for the server, as its control endpoint takes it.
inline QJsonObject fault(const QString &path, const QJsonObject &what) {
    QJsonObject rule = what;
    rule.insert(QStringLiteral("path"), path);
    return rule;
}

// The requests the server saw for a path, oldest first.
inline QJsonArray requestsTo(ReferenceServer &server, const QString &path) {
    QJsonArray out;
    for (const QJsonValue &entry : server.requestLog()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            out.append(entry);
    }
    return out;
}

// A base address where nothing listens: a port the test has just bound and closed.
inline QString unreachableBaseUrl() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("http://127.0.0.1:1");
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Kind names of every state a holder emits, in order.
template <typename Holder> class KindRecorder {
public:
    explicit KindRecorder(Holder &holder)
        : _holder(holder) {
        QObject::connect(&holder, &Holder::stateChanged, &holder,
                         [this] { kinds.append(_holder.kindName()); });
    }
    QStringList kinds;

private:
    Holder &_holder;
};

} // namespace orvelle::test
