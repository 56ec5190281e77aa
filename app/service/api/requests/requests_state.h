#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The kinds of state: RequestsState::Kind in C++, RequestsState.Initial and so on in QML.
namespace RequestsStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(RequestsState)
enum class Kind { Initial, Submitting, Success, Failure };
Q_ENUM_NS(Kind)
} // namespace RequestsStateKind

// The latest music request submission. A fresh object on every change.
class RequestsState {
public:
    using Kind = RequestsStateKind::Kind;

    virtual ~RequestsState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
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

} // namespace orvelle
