#pragma once

#include "app/model/user.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

// The kinds of state: AuthState::Kind in C++, AuthState.Initial and so on in QML.
namespace AuthStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(AuthState)
enum class Kind { Initial, Loading, Authenticated, Error };
Q_ENUM_NS(Kind)
} // namespace AuthStateKind

// The login status. A fresh object on every change: listeners compare identity, never values.
class AuthState {
public:
    using Kind = AuthStateKind::Kind;

    virtual ~AuthState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    // Present only when authenticated.
    [[nodiscard]] const std::optional<LoggedInUser> &user() const { return _user; }
    // Empty except for AuthError.
    [[nodiscard]] const QString &message() const { return _message; }

protected:
    explicit AuthState(Kind kind, std::optional<LoggedInUser> user = std::nullopt, QString message = {})
        : _kind(kind)
        , _user(std::move(user))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<LoggedInUser> _user;
    QString _message;
};

class AuthInitial final : public AuthState {
public:
    AuthInitial()
        : AuthState(Kind::Initial) {}
};

class AuthLoading final : public AuthState {
public:
    AuthLoading()
        : AuthState(Kind::Loading) {}
};

class AuthAuthenticated final : public AuthState {
public:
    explicit AuthAuthenticated(LoggedInUser user)
        : AuthState(Kind::Authenticated, std::move(user)) {}
};

class AuthError final : public AuthState {
public:
    explicit AuthError(QString message)
        : AuthState(Kind::Error, std::nullopt, std::move(message)) {}
};

} // namespace orvelle
