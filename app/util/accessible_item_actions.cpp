/*
 * Merges the actions Qt Quick gives an item with a "show menu" entry for its options. While the
 * options name is non-empty, questions about that entry are answered here; everything else goes to
 * the inner interface, or comes back empty once that is gone. The name is read afresh on each
 * call, so the entry comes and goes with the property.
 */
#include "app/util/accessible_item_actions.h"

#include <QQuickItem>

namespace orvelle {

namespace {

const char *const optionsNameProperty = "optionsName";

} // namespace

ItemActions::ItemActions(QQuickItem *item, QAccessibleInterface *inner)
    : _item(item)
    , _inner(inner)
    , _innerId(QAccessible::uniqueId(inner))
    , _hasOptions(item && item->metaObject()->indexOfProperty(optionsNameProperty) >= 0 &&
                  item->metaObject()->indexOfSignal("longPressed()") >= 0) {}

QAccessibleActionInterface *ItemActions::innerActions() const {
    // The id is looked up before `_inner` is dereferenced, because the raw pointer dangles once Qt
    // has deleted the interface.
    return QAccessible::accessibleInterface(_innerId) == _inner ? _inner->actionInterface() : nullptr;
}

QString ItemActions::optionsName() const {
    return _hasOptions && _item ? _item->property(optionsNameProperty).toString() : QString();
}

bool ItemActions::any() const {
    // True for a declared sheet even while its name is empty, so actionNames() may still return
    // nothing.
    return _hasOptions || innerActions();
}

QStringList ItemActions::actionNames() const {
    QStringList names = innerActions() ? innerActions()->actionNames() : QStringList();
    names.removeDuplicates();
    // An inner "show menu" is not repeated: Press, Press becomes Press, ShowMenu for a named
    // sheet.
    if (!optionsName().isEmpty() && !names.contains(showMenuAction()))
        names.append(showMenuAction());
    return names;
}

QString ItemActions::localizedActionName(const QString &name) const {
    if (name == showMenuAction() && !optionsName().isEmpty())
        return optionsName();
    return innerActions() ? innerActions()->localizedActionName(name) : QString();
}

QString ItemActions::localizedActionDescription(const QString &name) const {
    if (name == showMenuAction() && !optionsName().isEmpty())
        return optionsName();
    return innerActions() ? innerActions()->localizedActionDescription(name) : QString();
}

QStringList ItemActions::keyBindingsForAction(const QString &name) const {
    if (name == showMenuAction() && !optionsName().isEmpty())
        return {QStringLiteral("Menu")};
    return innerActions() ? innerActions()->keyBindingsForAction(name) : QStringList();
}

void ItemActions::doAction(const QString &name) {
    // Without an options name even "show menu" is passed on to the inner actions.
    if (name != showMenuAction() || optionsName().isEmpty()) {
        if (QAccessibleActionInterface *actions = innerActions())
            actions->doAction(name);
        return;
    }
    // As a long press: nothing while the item is disabled.
    if (_item && _item->isEnabled())
        QMetaObject::invokeMethod(_item, "longPressed", Qt::QueuedConnection);
}

} // namespace orvelle
