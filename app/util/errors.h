#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace orvelle {

// The failure carried by Result. Its text form is the only way a message reaches a person.
class Exception {
public:
    Exception() = default;
    explicit Exception(QString message) : _message(std::move(message)) {}

    [[nodiscard]] const std::optional<QString> &message() const { return _message; }
    [[nodiscard]] QString toString() const
    {
        return _message ? QStringLiteral("Exception: ") + *_message : QStringLiteral("Exception");
    }

private:
    std::optional<QString> _message;
};

// Thrown by the JSON readers when an object does not have the required shape.
class ParseError : public std::runtime_error {
public:
    explicit ParseError(const QString &what) : std::runtime_error(what.toStdString()), _text(what) {}
    [[nodiscard]] const QString &text() const { return _text; }

private:
    QString _text;
};

template <typename T> struct Ok {
    T value;
};
template <> struct Ok<void> {};

struct Error {
    Exception error;
};

template <typename T> class Result {
public:
    Result(Ok<T> ok) : _v(std::move(ok)) {}
    Result(Error err) : _v(std::move(err)) {}

    static Result ok(T value) { return Result(Ok<T>{std::move(value)}); }
    static Result err(QString message) { return Result(Error{Exception(std::move(message))}); }
    static Result err(Exception e) { return Result(Error{std::move(e)}); }

    [[nodiscard]] bool isOk() const { return std::holds_alternative<Ok<T>>(_v); }
    [[nodiscard]] bool isError() const { return std::holds_alternative<Error>(_v); }
    [[nodiscard]] const T &value() const { return std::get<Ok<T>>(_v).value; }
    [[nodiscard]] T takeValue() { return std::move(std::get<Ok<T>>(_v).value); }
    [[nodiscard]] const Exception &error() const { return std::get<Error>(_v).error; }

private:
    std::variant<Ok<T>, Error> _v;
};

template <> class Result<void> {
public:
    Result(Ok<void> ok) : _v(ok) {}
    Result(Error err) : _v(std::move(err)) {}

    static Result ok() { return Result(Ok<void>{}); }
    static Result err(QString message) { return Result(Error{Exception(std::move(message))}); }
    static Result err(Exception e) { return Result(Error{std::move(e)}); }

    [[nodiscard]] bool isOk() const { return std::holds_alternative<Ok<void>>(_v); }
    [[nodiscard]] bool isError() const { return std::holds_alternative<Error>(_v); }
    [[nodiscard]] const Exception &error() const { return std::get<Error>(_v).error; }

private:
    std::variant<Ok<void>, Error> _v;
};

} // namespace orvelle
