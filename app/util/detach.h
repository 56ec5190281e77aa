#pragma once

#include <QCoroTask>

#include <exception>
#include <utility>

namespace orvelle {

namespace detail {
// Logs a task that ended with an exception; `what` is null when it carried no message.
void reportDetachedFailure(const char *what);
} // namespace detail

// Runs a task without waiting for it, on purpose: the task keeps itself alive until it ends.
// An exception that escapes it is logged, never lost silently and never fatal.
inline void detach(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            detail::reportDetachedFailure(e.what());
        } catch (...) {
            detail::reportDetachedFailure(nullptr);
        }
    }(std::move(task));
}

} // namespace orvelle
