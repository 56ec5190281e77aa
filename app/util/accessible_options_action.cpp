/*
 * Adds a "show menu" action to those of an item that can open options, and is created through
 * forItem() for such items alone. Names, descriptions and key bindings come from the item's
 * property for that action and from the inner interface for the others. Both the item and the
 * inner interface may go away first, so each call checks them again.
 */
#include "app/util/accessible_options_action.h"

#include <QQuickItem>

namespace orvelle {

namespace {

const char *const optionsNameProperty = "optionsName";

} // namespace

std::unique_ptr<OptionsAction> OptionsAction::forItem(QQuickItem *item, QAccessibleInterface *inner) {
    // Both the property and a signal with exactly this parameterless signature are required; an
    // item with just one of them gets null.
    if (!item || !inner || item->metaObject()->indexOfProperty(optionsNameProperty) < 0 ||
        item->metaObject()->indexOfSignal("longPressed()") < 0)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<OptionsAction>(new OptionsAction(item, inner));
}

OptionsAction::OptionsAction(QQuickItem *item, QAccessibleInterface *inner)
    : _item(item)
    , _inner(inner)
    , _innerId(QAccessible::uniqueId(inner)) {}

QAccessibleActionInterface *OptionsAction::innerActions() const {
    // Comparing the cached interface with `_inner` comes first, since a deleted interface must not
    // be dereferenced.
    return QAccessible::accessibleInterface(_innerId) == _inner ? _inner->actionInterface() : nullptr;
}

QString OptionsAction::optionsName() const {
    return _item ? _item->property(optionsNameProperty).toString() : QString();
}

QStringList OptionsAction::actionNames() const {
    QStringList names = innerActions() ? innerActions()->actionNames() : QStringList();
    // Qt Quick lists an action once per way it learnt of it.
    names.removeDuplicates();
    if (!optionsName().isEmpty())
        names.append(showMenuAction());
    return names;
}

QString OptionsAction::localizedActionName(const QString &name) const {
    if (name == showMenuAction() && !optionsName().isEmpty())
        return optionsName();
    return innerActions() ? innerActions()->localizedActionName(name) : QString();
}

QString OptionsAction::localizedActionDescription(const QString &name) const {
    if (name == showMenuAction() && !optionsName().isEmpty())
        return optionsName();
    return innerActions() ? innerActions()->localizedActionDescription(name) : QString();
}

QStringList OptionsAction::keyBindingsForAction(const QString &name) const {
    if (name == showMenuAction() && !optionsName().isEmpty())
        return {QStringLiteral("Menu")};
    return innerActions() ? innerActions()->keyBindingsForAction(name) : QStringList();
}

// "Show menu" is handled here alone and does nothing while the name is empty. The signal is
// queued, so its handlers run from the event loop after this call has returned.
void OptionsAction::doAction(const QString &name) {
    if (name != showMenuAction()) {
        if (QAccessibleActionInterface *actions = innerActions())
            actions->doAction(name);
        return;
    }
    // As a long press: nothing while the item is disabled or offers no options.
    if (_item && _item->isEnabled() && !optionsName().isEmpty())
        QMetaObject::invokeMethod(_item, "longPressed", Qt::QueuedConnection);
}

} // namespace orvelle
