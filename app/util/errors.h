/*
 * Carries failures either as thrown exceptions or as returned values. A Result holds one of two
 * arms in a variant: Ok with the value, or Err with an Exception that has an optional message and
 * a failure kind. Callers test isOk() or isErr() before reading the matching arm. ParseException
 * does not derive from Exception, so a handler for one misses the other.
 */
#pragma once

#include "app/util/failure_kind.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace orvelle {

// The failure carried by Result. Its text form is the only way a message reaches a person.
// Thrown types end in "Exception"; the failed arm of a Result is `Err`; "Error" names states only.
class Exception : public std::exception {
public:
    Exception() = default;
    // `_what` is built from `_message`, as the parameter has been moved from by then; this needs
    // `_message` declared before `_what`.
    explicit Exception(QString message, FailureKind::Kind kind = FailureKind::Kind::Other)
        : _message(std::move(message))
        , _what(_message->toStdString())
        , _kind(kind) {}

    [[nodiscard]] const std::optional<QString> &message() const { return _message; }
    [[nodiscard]] QString toString() const {
        return _message ? QStringLiteral("Exception: ") + *_message : QStringLiteral("Exception");
    }
    // The message "timed out" reads the same here, but "Exception: timed out" from toString();
    // without a message both give "Exception".
    [[nodiscard]] const char *what() const noexcept override {
        return _message ? _what.c_str() : "Exception";
    }
    [[nodiscard]] FailureKind::Kind kind() const { return _kind; }

private:
    std::optional<QString> _message;
    // Kept as a member because what() hands out a pointer into it.
    std::string _what;
    FailureKind::Kind _kind = FailureKind::Kind::Other;
};

// Thrown by the JSON readers when an object does not have the required shape.
class ParseException : public std::runtime_error {
public:
    explicit ParseException(const QString &what)
        : std::runtime_error(what.toStdString())
        , _text(what) {}
    [[nodiscard]] const QString &text() const { return _text; }

private:
    QString _text;
};

template <typename T> struct Ok { T value; };
template <> struct Ok<void> {};

struct Err {
    Exception error;
};

template <typename T> class Result {
public:
    // Not explicit, so a function can return an Ok or an Err directly.
    Result(Ok<T> ok)
        : _v(std::move(ok)) {}
    Result(Err err)
        : _v(std::move(err)) {}

    static Result ok(T value) { return Result(Ok<T>{std::move(value)}); }
    static Result err(QString message, FailureKind::Kind kind = FailureKind::Kind::Other) {
        return Result(Err{Exception(std::move(message), kind)});
    }
    static Result err(Exception e) { return Result(Err{std::move(e)}); }

    [[nodiscard]] bool isOk() const { return std::holds_alternative<Ok<T>>(_v); }
    [[nodiscard]] bool isErr() const { return std::holds_alternative<Err>(_v); }
    // Throws std::bad_variant_access when the result is an Err.
    [[nodiscard]] const T &value() const { return std::get<Ok<T>>(_v).value; }
    // Leaves a moved-from value behind while isOk() stays true, so take it once.
    [[nodiscard]] T takeValue() { return std::move(std::get<Ok<T>>(_v).value); }
    [[nodiscard]] const Exception &error() const { return std::get<Err>(_v).error; }

private:
    std::variant<Ok<T>, Err> _v;
};

// The general template cannot serve void, which allows neither a reference nor a stored value.
template <> class Result<void> {
public:
    Result(Ok<void> ok)
        : _v(ok) {}
    Result(Err err)
        : _v(std::move(err)) {}

    static Result ok() { return Result(Ok<void>{}); }
    static Result err(QString message, FailureKind::Kind kind = FailureKind::Kind::Other) {
        return Result(Err{Exception(std::move(message), kind)});
    }
    static Result err(Exception e) { return Result(Err{std::move(e)}); }

    [[nodiscard]] bool isOk() const { return std::holds_alternative<Ok<void>>(_v); }
    [[nodiscard]] bool isErr() const { return std::holds_alternative<Err>(_v); }
    [[nodiscard]] const Exception &error() const { return std::get<Err>(_v).error; }

private:
    std::variant<Ok<void>, Err> _v;
};

} // namespace orvelle
