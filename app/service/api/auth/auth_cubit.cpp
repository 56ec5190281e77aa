/*
 * Turns login and log-out results into the states and signals that screens bind to. The state
 * begins from the stored entry, passes through loading while a login runs, and ends authenticated
 * or in error; a separate flag marks a stored login that the server has refused. Both coroutines
 * hold a guarded pointer across the wait, because the cubit may be destroyed before the repository
 * answers.
 */
#include "app/service/api/auth/auth_cubit.h"

#include "app/service/api/auth/auth_repository.h"
#include "app/util/qml_bridge.h"

#include <QCoreApplication>
#include <QPointer>

namespace orvelle {

AuthCubit::AuthCubit(AuthRepository &repository, QObject *parent)
    : StateHolder(std::make_shared<const AuthInitial>(), parent)
    , _repository(repository) {
    checkAuthStatus();
}

void AuthCubit::checkAuthStatus() {
    if (auto user = _repository.loggedInUser())
        emitState(std::make_shared<const AuthAuthenticated>(std::move(*user)));
    else
        emitState(std::make_shared<const AuthInitial>());
}

void AuthCubit::noteCredentialsRejected() {
    if (isAuthenticated())
        setLoginExpired(true);
}

void AuthCubit::setLoginExpired(bool expired) {
    if (_loginExpired == expired)
        return;
    _loginExpired = expired;
    Q_EMIT loginExpiredChanged();
}

QCoro::Task<void> AuthCubit::login(QString username, QString password) {
    QPointer<AuthCubit> self(this);
    emitState(std::make_shared<const AuthLoading>());
    std::optional<Result<LoggedInUser>> outcome;
    try {
        outcome = co_await _repository.login(std::move(username), std::move(password));
    } catch (const std::exception &e) {
        // An exception becomes an error result, so the loading state is not left standing while
        // the cubit lives.
        outcome = Result<LoggedInUser>::err(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    const Result<LoggedInUser> &result = *outcome;
    if (result.isOk()) {
        // The flag goes first, so listeners to the authenticated state do not still find the old
        // login marked expired.
        setLoginExpired(false);
        emitState(std::make_shared<const AuthAuthenticated>(result.value()));
        Q_EMIT loggedIn();
    } else
        emitState(std::make_shared<const AuthError>(result.error().toString()));
}

QCoro::Task<std::optional<QString>> AuthCubit::logout() {
    QPointer<AuthCubit> self(this);
    const std::optional<QString> failure = co_await _repository.logout();
    if (!self)
        co_return failure;
    // The state stays authenticated here, since the repository keeps the login in use when its
    // entry cannot be removed.
    if (failure) {
        Q_EMIT logoutFailed(QCoreApplication::translate("AuthCubit", "Could not log out: %1").arg(*failure));
        co_return failure;
    }
    setLoginExpired(false);
    emitState(std::make_shared<const AuthInitial>());
    co_return std::nullopt;
}

bool AuthCubit::loginDropped() const {
    return _repository.loginDropped();
}

void AuthCubit::requestLogin(const QString &username, const QString &password, QObject *context,
                             const QJSValue &done) {
    startFromQml(this, context, login(username, password), done);
}

void AuthCubit::requestLogout(QObject *context, const QJSValue &done) {
    startFromQml(this, context, logout(), done);
}

} // namespace orvelle
