#pragma once

#include "app/model/user.h"

#include <QString>

#include <optional>

namespace orvelle {

// The login status. A fresh object on every change: listeners compare identity, never values.
class AuthState {
public:
    enum class Kind { Initial, Loading, Authenticated, Error };

    virtual ~AuthState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] QString kindName() const;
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

inline QString AuthState::kindName() const {
    switch (_kind) {
    case Kind::Initial:
        return QStringLiteral("AuthInitial");
    case Kind::Loading:
        return QStringLiteral("AuthLoading");
    case Kind::Authenticated:
        return QStringLiteral("AuthAuthenticated");
    case Kind::Error:
        return QStringLiteral("AuthError");
    }
    return {};
}

} // namespace orvelle
