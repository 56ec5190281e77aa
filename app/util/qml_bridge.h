#pragma once

#include "app/util/detach.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QPointer>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace orvelle {

namespace detail {

inline QJSValue toJs(const std::optional<QString> &reason) {
    return reason ? QJSValue(*reason) : QJSValue(QJSValue::NullValue);
}

// Whether an answer may still be handed to QML: the holder is there and open, and so is the item
// that asked (its page, sheet or dialog), which the holder outlives.
inline bool mayAnswer(const QPointer<StateHolderBase> &holder, const QPointer<QObject> &context,
                      const QJSValue &done) {
    return holder && !holder->isClosed() && context && done.isCallable();
}

// A coroutine without captures: the holder or the calling item may be gone before the operation
// ends, and then nobody is told.
template <typename T>
QCoro::Task<void> callWhenDone(QPointer<StateHolderBase> holder, QPointer<QObject> context,
                               QCoro::Task<T> task, QJSValue done) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (mayAnswer(holder, context, done))
            done.call();
    } else {
        const T outcome = co_await std::move(task);
        if (mayAnswer(holder, context, done))
            done.call({toJs(outcome)});
    }
}

void warnCallbackWithoutContext();

} // namespace detail

// Starts a state holder's operation for QML, which does not wait. `context` is the QML item that
// asks, as the context object of a connection: `done`, when a function, is called once the
// operation ended (with the reason it failed, or null, for operations that answer one), and only
// while that item and the holder still live and the holder is open. A function without an item
// is never called, so no answer can reach a page that is gone.
template <typename T>
void startFromQml(StateHolderBase *holder, QObject *context, QCoro::Task<T> task, const QJSValue &done) {
    if (!context && done.isCallable())
        detail::warnCallbackWithoutContext();
    detach(detail::callWhenDone(QPointer<StateHolderBase>(holder), QPointer<QObject>(context),
                                std::move(task), done));
}

} // namespace orvelle
