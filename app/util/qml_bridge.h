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

// A coroutine without captures: the holder may be closed or destroyed (its page gone) before
// the operation ends, and then nobody is told.
template <typename T>
QCoro::Task<void> callWhenDone(QPointer<StateHolderBase> holder, QCoro::Task<T> task, QJSValue done) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (holder && !holder->isClosed() && done.isCallable())
            done.call();
    } else {
        const T outcome = co_await std::move(task);
        if (holder && !holder->isClosed() && done.isCallable())
            done.call({toJs(outcome)});
    }
}

} // namespace detail

// Starts a state holder's operation for QML, which does not wait: `done`, when a function, is
// called once the operation ended (with the reason it failed, or null, for operations that
// answer one), and only while the holder still lives and is open.
template <typename T> void startFromQml(StateHolderBase *holder, QCoro::Task<T> task, const QJSValue &done) {
    detach(detail::callWhenDone(QPointer<StateHolderBase>(holder), std::move(task), done));
}

} // namespace orvelle
