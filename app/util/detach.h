#pragma once

#include <QCoroTask>

#include <QDebug>

#include <exception>
#include <utility>

namespace orvelle {

// Runs a task without waiting for it, on purpose: the task keeps itself alive until it ends.
// An exception that escapes it is logged, never lost silently and never fatal.
inline void detach(QCoro::Task<void> task)
{
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            qWarning("Background task failed: %s", e.what());
        } catch (...) {
            qWarning("Background task failed");
        }
    }(std::move(task));
}

} // namespace orvelle
