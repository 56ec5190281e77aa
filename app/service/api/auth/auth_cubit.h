#pragma once

#include "app/service/api/auth/auth_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

class AuthRepository;

// The login status for the screens. Starts from the stored login.
class AuthCubit : public ORVELLE_STATE_HOLDER(AuthState), public QmlSingleton<AuthCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::AuthStateKind::Kind kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(bool authenticated READ isAuthenticated NOTIFY stateChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY stateChanged)
    Q_PROPERTY(QString username READ username NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // The server answered 401 to a request made with the stored login, which is kept until a new
    // log-in replaces it.
    Q_PROPERTY(bool loginExpired READ isLoginExpired NOTIFY loginExpiredChanged)
    // A login stored by an older start was removed at this start (its token could not go into the
    // keyring), so it must be entered again.
    Q_PROPERTY(bool loginDropped READ loginDropped CONSTANT)

public:
    explicit AuthCubit(AuthRepository &repository, QObject *parent = nullptr);

    [[nodiscard]] bool isAuthenticated() const { return state()->kind() == AuthState::Kind::Authenticated; }
    [[nodiscard]] QString userId() const { return state()->user() ? state()->user()->id : QString(); }
    [[nodiscard]] QString username() const { return state()->user() ? state()->user()->username : QString(); }
    [[nodiscard]] QString message() const { return state()->message(); }
    [[nodiscard]] bool isLoginExpired() const { return _loginExpired; }
    // The server refused the credentials of a request; noticed only while logged in.
    void noteCredentialsRejected();

    // Loading, then authenticated or error. The login is stored before the new state is emitted.
    QCoro::Task<void> login(QString username, QString password);
    // Removes the stored login, then emits the initial state. The server is not told. A login that
    // cannot be removed stays, is reported through logoutFailed, and the reason is returned.
    QCoro::Task<std::optional<QString>> logout();

    [[nodiscard]] bool loginDropped() const;

    // For screens: start without waiting; `done`, when a function, is called once it finished while
    // `context` (the asking item) still exists (see startFromQml).
    Q_INVOKABLE void requestLogin(const QString &username, const QString &password,
                                  QObject *context = nullptr, const QJSValue &done = {});
    Q_INVOKABLE void requestLogout(QObject *context = nullptr, const QJSValue &done = {});

Q_SIGNALS:
    // After a log-in succeeded, once the authenticated state is out.
    void loggedIn();
    void loginExpiredChanged();
    // The text to show when a log-out failed.
    void logoutFailed(const QString &message);

private:
    void checkAuthStatus();
    void setLoginExpired(bool expired);

    AuthRepository &_repository;
    bool _loginExpired = false;
};

} // namespace orvelle
