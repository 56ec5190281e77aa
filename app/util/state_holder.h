#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvelle {

// A state's class name, made of its family's name and its kind's enum key: AuthState with
// Kind::Authenticated is "AuthAuthenticated". The enum's scope is the family's "AuthStateKind".
template <typename State> QString stateName(const State &state) {
    const QMetaEnum kinds = QMetaEnum::fromType<typename State::Kind>();
    QString family = QString::fromLatin1(kinds.scope());
    family = family.mid(family.lastIndexOf(QLatin1Char(':')) + 1);
    family.chop(int(qstrlen("StateKind")));
    return family + QString::fromLatin1(kinds.valueToKey(int(state.kind())));
}

// Common base of every state holder: one change signal that QML properties are notified by.
// Each holder with several kinds of state shows QML `kind` as its family's enum
// (`Q_PROPERTY(orvelle::AuthState::Kind kind READ kind NOTIFY stateChanged)`), which QML compares
// against `AuthState.Authenticated` and so on.
class StateHolderBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)

public:
    using QObject::QObject;

    [[nodiscard]] bool isClosed() const { return _closed; }

    // After close nothing is emitted any more.
    Q_INVOKABLE void close() {
        if (_closed)
            return;
        _closed = true;
        Q_EMIT closedChanged();
    }

Q_SIGNALS:
    void stateChanged();
    void closedChanged();

protected:
    bool _closed = false;
};

// A holder's base as moc and QML's type registrar must see it: the template adds no meta-object of
// its own, so the holder's meta-object inherits StateHolderBase's, and the QML tools then know
// every holder is a QObject with `closed` and `stateChanged`.
#ifdef Q_MOC_RUN
#define ORVELLE_STATE_HOLDER(State) orvelle::StateHolderBase
#else
#define ORVELLE_STATE_HOLDER(State) StateHolder<State>
#endif

// Holds the current immutable state. States define no equality, so only the very same object
// counts as unchanged; a fresh object always reaches the listeners.
template <typename State> class StateHolder : public StateHolderBase {
public:
    using StatePtr = std::shared_ptr<const State>;

    explicit StateHolder(StatePtr initial, QObject *parent = nullptr)
        : StateHolderBase(parent)
        , _state(std::move(initial)) {}

    [[nodiscard]] const StatePtr &state() const { return _state; }

    // For families with kinds only; member functions of a template are made only when used.
    [[nodiscard]] auto kind() const { return _state->kind(); }
    // The current state's class name ("AuthAuthenticated"), for logs and tests.
    [[nodiscard]] QString kindName() const { return stateName(*_state); }

protected:
    void emitState(StatePtr next) {
        if (_closed)
            return;
        if (_emitted && next == _state)
            return;
        _state = std::move(next);
        _emitted = true;
        Q_EMIT stateChanged();
    }

private:
    StatePtr _state;
    bool _emitted = false;
};

} // namespace orvelle
