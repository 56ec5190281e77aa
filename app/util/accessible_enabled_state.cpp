#include "app/util/accessible_enabled_state.h"

#include "app/util/accessible_item_actions.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>

namespace orvelle {
namespace {

// Set while the interface Qt Quick itself makes is asked for, so that the query reaches Qt Quick's
// factory instead of this one again.
bool innerQuery = false;

// Qt Quick's own interface for an item, with `disabled` added to its state. The inner interface
// stays in the accessibility cache under its own id (its destructor is the cache's to call); the
// object maps to this one, which every query then returns, and this one hands the inner one back
// to the cache when it goes.
class EnabledStateAccessible final : public QAccessibleInterface {
public:
    EnabledStateAccessible(QQuickItem *item, QAccessibleInterface *inner)
        : _inner(inner)
        , _innerId(QAccessible::uniqueId(inner))
        , _item(item)
        , _actions(item, inner) {
        // Told to the bridge (when one listens), so that a screen reader hears the change.
        _enabledChanged = QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    [[nodiscard]] bool isValid() const override { return _item && inner() && inner()->isValid(); }
    [[nodiscard]] QObject *object() const override { return inner() ? inner()->object() : nullptr; }
    [[nodiscard]] QWindow *window() const override { return inner() ? inner()->window() : nullptr; }
    [[nodiscard]] QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return inner() ? inner()->relations(match)
                       : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    [[nodiscard]] QAccessibleInterface *focusChild() const override {
        return inner() ? inner()->focusChild() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override {
        return inner() ? inner()->childAt(x, y) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *parent() const override {
        return inner() ? inner()->parent() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override {
        return inner() ? inner()->child(index) : nullptr;
    }
    [[nodiscard]] int childCount() const override { return inner() ? inner()->childCount() : 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override {
        return inner() ? inner()->indexOfChild(child) : -1;
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        // Any program on the accessibility bus may read the value: a password field gives what
        // the screen shows, never what was typed.
        if (t == QAccessible::Value && masked())
            return _item->property("displayText").toString();
        return inner() ? inner()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString &text) override {
        if (QAccessibleInterface *i = inner())
            i->setText(t, text);
    }
    [[nodiscard]] QRect rect() const override { return inner() ? inner()->rect() : QRect(); }
    [[nodiscard]] QAccessible::Role role() const override {
        return inner() ? inner()->role() : QAccessible::NoRole;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = inner() ? inner()->state() : QAccessible::State();
        // isEnabled() is false also inside a disabled ancestor, as for a click.
        if (_item && !_item->isEnabled())
            state.disabled = true;
        return state;
    }
    [[nodiscard]] QColor foregroundColor() const override {
        return inner() ? inner()->foregroundColor() : QColor();
    }
    [[nodiscard]] QColor backgroundColor() const override {
        return inner() ? inner()->backgroundColor() : QColor();
    }
    // The inner interface serves the text and value parts itself; the actions go through the
    // wrapper, which names each once and adds a row's options.
    void *interface_cast(QAccessible::InterfaceType type) override {
        // The text interfaces would hand out the typed password character by character.
        if ((type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface) && masked())
            return nullptr;
        if (type == QAccessible::ActionInterface)
            return inner() && _actions.any() ? static_cast<QAccessibleActionInterface *>(&_actions) : nullptr;
        return inner() ? inner()->interface_cast(type) : nullptr;
    }
    void virtual_hook(int id, void *data) override {
        if (QAccessibleInterface *i = inner())
            i->virtual_hook(id, data);
    }

protected:
    ~EnabledStateAccessible() override {
        QObject::disconnect(_enabledChanged);
        // When the cache empties at the end of the program it may have dropped the inner one first.
        if (inner())
            QAccessible::deleteAccessibleInterface(_innerId);
    }

private:
    // A text input that hides what is typed (TextInput.Normal is 0).
    [[nodiscard]] bool masked() const {
        if (!_item)
            return false;
        const QVariant echo = _item->property("echoMode");
        return echo.isValid() && echo.toInt() != 0;
    }

    // The inner interface while the cache still holds it.
    [[nodiscard]] QAccessibleInterface *inner() const {
        return QAccessible::accessibleInterface(_innerId) == _inner ? _inner : nullptr;
    }

    QAccessibleInterface *_inner;
    QAccessible::Id _innerId;
    QPointer<QQuickItem> _item;
    QMetaObject::Connection _enabledChanged;
    ItemActions _actions;
};

QAccessibleInterface *enabledStateFactory(const QString &className, QObject *object) {
    auto *item = qobject_cast<QQuickItem *>(object);
    // The query walks the class chain from the most derived class; wrapping happens once, there.
    if (innerQuery || !item || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    innerQuery = true;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(object);
    innerQuery = false;
    return inner ? new EnabledStateAccessible(item, inner) : nullptr;
}

} // namespace

void installAccessibleEnabledState() {
    // The factory installed last is asked first, so this one comes before Qt Quick's.
    QAccessible::installFactory(&enabledStateFactory);
}

} // namespace orvelle
