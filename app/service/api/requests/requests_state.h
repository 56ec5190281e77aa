#pragma once

#include <QString>

namespace orvelle {

// The latest music request submission. A fresh object on every change.
class RequestsState {
public:
    enum class Kind { Initial, Submitting, Success, Failure };

    virtual ~RequestsState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] QString kindName() const;
    // Empty except for RequestsFailure.
    [[nodiscard]] const QString &message() const { return _message; }

protected:
    explicit RequestsState(Kind kind, QString message = {})
        : _kind(kind)
        , _message(std::move(message)) {}

private:
    Kind _kind;
    QString _message;
};

class RequestsInitial final : public RequestsState {
public:
    RequestsInitial()
        : RequestsState(Kind::Initial) {}
};

class RequestsSubmitting final : public RequestsState {
public:
    RequestsSubmitting()
        : RequestsState(Kind::Submitting) {}
};

class RequestsSuccess final : public RequestsState {
public:
    RequestsSuccess()
        : RequestsState(Kind::Success) {}
};

class RequestsFailure final : public RequestsState {
public:
    explicit RequestsFailure(QString message)
        : RequestsState(Kind::Failure, std::move(message)) {}
};

inline QString RequestsState::kindName() const {
    switch (_kind) {
    case Kind::Initial:
        return QStringLiteral("RequestsInitial");
    case Kind::Submitting:
        return QStringLiteral("RequestsSubmitting");
    case Kind::Success:
        return QStringLiteral("RequestsSuccess");
    case Kind::Failure:
        return QStringLiteral("RequestsFailure");
    }
    return {};
}

} // namespace orvelle
