#pragma once

#include "app/model/user.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace orvelle {

namespace platform {
class Keychain;
class PreferencesStore;
struct HttpRequest;
} // namespace platform

class AuthApi;

// The stored login: id and user name in the settings file under "logged_in_user", the token in the
// desktop keyring. The token is also kept in memory, read from the keyring by load(), because the
// authorization step of a request cannot wait for the keyring; while it is missing there (the
// keyring was locked), requestToken() asks again before each request.
class AuthRepository {
public:
    // The keyring entry that holds the token.
    static inline const QString tokenKey = QStringLiteral("token");

    AuthRepository(AuthApi &api, platform::PreferencesStore &store, platform::Keychain &keychain);

    // Reads the token from the keyring and moves a token that an older settings entry still
    // carries into the keyring. Awaited once before anything asks for the login. The token leaves
    // the settings file in every case: when the keyring cannot take it, the stored login is
    // removed with it and loginDropped() tells that it must be entered again.
    QCoro::Task<void> load();

    // Stores the token in the keyring, then the entry without it. Any failure stores nothing and
    // leaves the previous login as it was.
    QCoro::Task<Result<LoggedInUser>> login(QString username, QString password);
    // Removes the entry, then the token; null, or why the entry could not be removed, in which case
    // the login stays whole (entry and token) and in use.
    QCoro::Task<std::optional<QString>> logout();

    // Whether load() had to remove a stored login whose token the keyring would not take.
    [[nodiscard]] bool loginDropped() const { return _loginDropped; }

    // True whenever the entry exists, readable or not.
    [[nodiscard]] bool isLoggedIn() const;
    // The stored login, re-read from the settings each time; none when absent or unreadable.
    [[nodiscard]] std::optional<LoggedInUser> loggedInUser() const;

    // The request's step before the authorization: while a login is stored but its token is not in
    // memory, asks the keyring for it without blocking. When the keyring gives none, fails the
    // request with an HttpException that names the keyring.
    QCoro::Task<void> requestToken(const platform::HttpRequest &request);

    // Adds "Authorization: Bearer <token>" when a login is stored. A stored entry that cannot be
    // read, or a login without its token, fails the request with an HttpException, so it is
    // reported like any failed request and never goes out with an empty token. Anonymous requests
    // (the log-in, which replaces such an entry) are left alone.
    void authorize(platform::HttpRequest &request) const;

private:
    [[nodiscard]] static QString missingTokenMessage(const QString &detail = {});

    // The entry's own "token", left by older versions; empty when it has none.
    [[nodiscard]] QString legacyToken() const;

    AuthApi &_api;
    platform::PreferencesStore &_store;
    platform::Keychain &_keychain;
    std::optional<QString> _token; // what the keyring holds, as far as this process knows
    // Counts log-ins and log-outs: a keyring answer that arrives after one of them is stale.
    quint64 _generation = 0;
    bool _loginDropped = false;
};

} // namespace orvelle
