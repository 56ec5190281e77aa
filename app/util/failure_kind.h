#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// What kind of failure a message describes, so a screen can say in one sentence what went wrong
// and what may help: FailureKind::Kind in C++, Failure.Unreachable and so on in QML.
namespace FailureKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(Failure)
enum class Kind {
    Other,        // nothing the program can say more about (a local check, no login)
    Unreachable,  // the server not reached: refused connection, unknown host, time-out, no network
    NoAnswer,     // no answer from a server that was reached: connection closed, cut, cancelled
    Refused,      // an answer with an error status other than 401
    LoginExpired, // 401 to a request made as the logged-in user
    Unexpected,   // an answer whose body could not be read
};
Q_ENUM_NS(Kind)

// Whether the server gave no answer at all, reached or not.
[[nodiscard]] inline bool isWithoutAnswer(Kind kind) {
    return kind == Kind::Unreachable || kind == Kind::NoAnswer;
}
} // namespace FailureKind

} // namespace orvelle
