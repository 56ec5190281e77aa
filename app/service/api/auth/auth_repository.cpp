/*
 * Keeps the login in two stores, the user entry in the settings and the token in the keyring, with
 * a copy of the token in memory for use in requests. load() fills that copy at start; a login
 * replaces all three and a log-out clears them, with the entry deciding whether anyone counts as
 * logged in. For a request, requestToken() runs first and may wait for the keyring, then
 * authorize() adds the header from memory. A generation count lets work suspended on a store
 * notice that a login or log-out has happened meanwhile.
 */
#include "app/service/api/auth/auth_repository.h"

#include "app/service/api/auth/auth_api.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/logging.h"
#include "platform/http/http_client.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences/preferences_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvelle {

namespace {

// Absent, empty, malformed and non-object text all give none, so an array is refused although it
// is valid JSON. Callers that must tell an unreadable entry from an absent one ask isLoggedIn() as
// well.
std::optional<QJsonObject> decodeEntry(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

AuthRepository::AuthRepository(AuthApi &api, platform::PreferencesStore &store, platform::Keychain &keychain)
    : _api(api)
    , _store(store)
    , _keychain(keychain) {}

QString AuthRepository::legacyToken() const {
    const auto entry = decodeEntry(_store.getString(settings_keys::loggedInUser));
    return entry ? entry->value(QLatin1String("token")).toString() : QString();
}

QCoro::Task<void> AuthRepository::load() {
    try {
        _token = co_await _keychain.read(tokenKey);
    } catch (const platform::KeychainException &e) {
        // Not fatal: the entry stays, and requestToken() asks the keyring again when a request
        // needs the token.
        qCWarning(lcAuth, "Cannot read the login token from the keyring: %s", e.what());
        _token.reset();
    }

    const QString legacy = legacyToken();
    // An entry without its own token needs no move, and the token read above stands.
    if (legacy.isEmpty())
        co_return;
    // An entry written before tokens went to the keyring: move the token there, then drop it from
    // the settings. If the keyring refuses, the token still leaves the file, and the login with it.
    try {
        co_await _keychain.write(tokenKey, legacy);
    } catch (const platform::KeychainException &e) {
        qCWarning(lcAuth, "Cannot move the login token into the keyring, so the stored login is removed: %s",
                  e.what());
        // The flag also carries the failure out of the handler, where co_await is not allowed.
        _loginDropped = true;
    }
    if (_loginDropped) {
        try {
            co_await _store.remove(settings_keys::loggedInUser);
        } catch (const platform::PreferencesWriteError &e) {
            qCWarning(lcAuth, "Cannot remove the stored login from the settings file: %s", e.what());
        }
        co_return;
    }
    _token = legacy;
    const auto entry = decodeEntry(_store.getString(settings_keys::loggedInUser));
    const LoggedInUser user = LoggedInUser::fromJson(entry.value_or(QJsonObject()));
    try {
        co_await _store.setString(settings_keys::loggedInUser, QString::fromUtf8(user.toJson()));
    } catch (const platform::PreferencesWriteError &e) {
        qCWarning(lcAuth, "Cannot rewrite the stored login without its token: %s", e.what());
    }
}

QCoro::Task<Result<LoggedInUser>> AuthRepository::login(QString username, QString password) {
    Result<LoggedInUser> result = co_await _api.login(std::move(username), std::move(password));
    if (result.isErr())
        co_return result;
    const LoggedInUser user = result.value();
    // Raised only once the server has accepted, and before the first wait on a store, so a keyring
    // read begun earlier in requestToken() cannot overwrite the new token.
    ++_generation;

    // Taken before either store is written, as the way back needs the old values. A first login
    // has neither, so undoing it removes both the entry and the token.
    const std::optional<QString> previousToken = _token;
    const std::optional<QString> previousEntry = _store.getString(settings_keys::loggedInUser);
    const bool hadEntry = _store.contains(settings_keys::loggedInUser);

    try {
        co_await _keychain.write(tokenKey, user.token);
    } catch (const platform::KeychainException &e) {
        // Neither the copy in memory nor the settings entry has changed yet, so there is nothing
        // to undo.
        co_return Result<LoggedInUser>::err(
            QCoreApplication::translate("AuthRepository", "Cannot store the login token in the keyring: ") +
            QString::fromUtf8(e.what()));
    }
    _token = user.token;

    std::optional<QString> writeFailure;
    try {
        co_await _store.setString(settings_keys::loggedInUser, QString::fromUtf8(user.toJson()));
    } catch (const platform::PreferencesWriteError &e) {
        writeFailure = QString::fromUtf8(e.what());
    }
    if (writeFailure) {
        // Put both stores back as they were. Memory follows at once even if the disk refuses again.
        _token = previousToken;
        try {
            if (hadEntry && previousEntry)
                co_await _store.setString(settings_keys::loggedInUser, *previousEntry);
            else
                co_await _store.remove(settings_keys::loggedInUser);
        } catch (const platform::PreferencesWriteError &again) {
            qCWarning(lcAuth, "Cannot restore the stored login: %s", again.what());
        }
        try {
            if (previousToken)
                co_await _keychain.write(tokenKey, *previousToken);
            else
                co_await _keychain.remove(tokenKey);
        } catch (const platform::KeychainException &again) {
            qCWarning(lcAuth, "Cannot restore the login token in the keyring: %s", again.what());
        }
        co_return Result<LoggedInUser>::err(
            QCoreApplication::translate("AuthRepository", "Cannot save the login: ") + *writeFailure);
    }
    co_return Result<LoggedInUser>::ok(user);
}

QCoro::Task<std::optional<QString>> AuthRepository::logout() {
    // Requests started from here on carry no token, unless the log-out fails.
    const std::optional<QString> token = _token;
    _token.reset();
    // The number is kept to recognise a later login. If this log-out made it 4 and a login during
    // the removal makes it 5, the old token is not put back over the new one.
    const quint64 generation = ++_generation;
    // The entry first: if it stays, so does the token, and the next start finds the login whole.
    std::optional<QString> failure;
    try {
        co_await _store.remove(settings_keys::loggedInUser);
    } catch (const platform::PreferencesWriteError &e) {
        qCWarning(lcAuth, "Cannot remove the stored login from the settings file: %s", e.what());
        failure = e.reason();
    }
    if (failure) {
        if (generation == _generation)
            _token = token;
        co_return failure;
    }
    try {
        co_await _keychain.remove(tokenKey);
    } catch (const platform::KeychainException &e) {
        // Only logged, and the log-out still succeeds: without the entry, loggedInUser() gives
        // none and authorize() adds no header, whatever token is left behind.
        qCWarning(lcAuth, "Cannot remove the login token from the keyring: %s", e.what());
    }
    co_return std::nullopt;
}

bool AuthRepository::isLoggedIn() const {
    return _store.contains(settings_keys::loggedInUser);
}

std::optional<LoggedInUser> AuthRepository::loggedInUser() const {
    const auto entry = decodeEntry(_store.getString(settings_keys::loggedInUser));
    if (!entry)
        return std::nullopt;
    LoggedInUser user = LoggedInUser::fromJson(*entry);
    // The copy in memory replaces whatever token the entry gave.
    if (_token)
        user.token = *_token;
    return user;
}

QString AuthRepository::missingTokenMessage(const QString &detail) {
    return detail.isEmpty()
               ? QCoreApplication::translate(
                     "AuthRepository",
                     "The desktop keyring did not give the login token; unlock the keyring or log in again")
               : QStringLiteral(
                     "The desktop keyring did not give the login token (%1); unlock the keyring or log "
                     "in again")
                     .arg(detail);
}

QCoro::Task<void> AuthRepository::requestToken(const platform::HttpRequest &request) {
    if (request.anonymous)
        co_return;
    const std::optional<LoggedInUser> user = loggedInUser();
    // No readable entry is no reason to ask the keyring; authorize() then decides between sending
    // without a header and failing the request.
    if (!user || !user->token.isEmpty())
        co_return;
    // A locked keyring may ask the person to unlock it; the request waits for that, the program not.
    const quint64 generation = _generation;
    std::optional<QString> token;
    QString problem;
    try {
        token = co_await _keychain.read(tokenKey);
    } catch (const platform::KeychainException &e) {
        problem = e.message();
    }
    // A log-in or log-out meanwhile decides for itself; the authorization step sees its outcome.
    if (generation != _generation)
        co_return;
    // Kept in memory, so later requests pass the check above without asking the keyring.
    if (token && !token->isEmpty()) {
        _token = token;
        co_return;
    }
    throw platform::HttpException(missingTokenMessage(problem));
}

void AuthRepository::authorize(platform::HttpRequest &request) const {
    // Testing for existence here and readability below separates two cases: no entry sends the
    // request without a header, a damaged one fails it.
    if (request.anonymous || !isLoggedIn())
        return;
    const std::optional<LoggedInUser> user = loggedInUser();
    if (!user)
        throw platform::HttpException(
            QCoreApplication::translate("AuthRepository", "The stored login cannot be read; log in again"));
    if (user->token.isEmpty())
        throw platform::HttpException(missingTokenMessage());
    // A header value ends at a line break; a token holding one must never reach the wire.
    for (const QChar c : user->token) {
        // Space to tilde passes, 0x20 to 0x7e. A line feed (0x0a) or é (0xe9) is refused, which
        // also means toLatin1() below changes no character.
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            throw platform::HttpException(QCoreApplication::translate(
                "AuthRepository", "The stored login token is not valid; log in again"));
    }
    request.setHeader("Authorization", "Bearer " + user->token.toLatin1());
}

} // namespace orvelle
