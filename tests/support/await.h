#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace orvelle::test {

namespace detail {
template <typename T>
QCoro::Task<> runTo(QCoro::Task<T> task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> *value,
                    std::exception_ptr *error, bool *done, QEventLoop *loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value->emplace(true);
        } else {
            value->emplace(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

// Runs a task to its end and returns its value or rethrows its exception
// (QCoro::waitFor never returns when the task throws).
template <typename T> T await(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    const QCoro::Task<> runner = detail::runTo(std::move(task), &value, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace orvelle::test
