#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace orvelle {

// Common base of every state holder: one change signal that QML properties are notified by.
class StateHolderBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)

public:
    using QObject::QObject;

    // The name of the current state's class, for screens that switch on it.
    [[nodiscard]] virtual QString kind() const = 0;
    [[nodiscard]] bool isClosed() const { return _closed; }

    // After close nothing is emitted any more.
    Q_INVOKABLE void close()
    {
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

// Holds the current immutable state. States define no equality, so only the very same object
// counts as unchanged; a fresh object always reaches the listeners.
template <typename State> class StateHolder : public StateHolderBase {
public:
    using StatePtr = std::shared_ptr<const State>;

    explicit StateHolder(StatePtr initial, QObject *parent = nullptr)
        : StateHolderBase(parent), _state(std::move(initial))
    {
    }

    [[nodiscard]] const StatePtr &state() const { return _state; }

protected:
    void emitState(StatePtr next)
    {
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
