#pragma once

#include <QAccessible>
#include <QPointer>

class QQuickItem;

namespace orvelle {

// The accessibility actions of an item: Qt Quick's own, each named once (Qt Quick 6.4 lists an
// action once per way it learnt of it, so "Press" often comes twice), and for an item whose long
// press opens a sheet of options, "show menu", named like the sheet (the item's `optionsName`),
// which opens it through the item's `longPressed` signal as the Menu key does. Qt Quick 6.4 lets
// QML add no action of this kind.
class ItemActions final : public QAccessibleActionInterface {
public:
    ItemActions(QQuickItem *item, QAccessibleInterface *inner);

    // Whether there is any action to offer: Qt Quick's or the sheet's.
    [[nodiscard]] bool any() const;

    [[nodiscard]] QStringList actionNames() const override;
    [[nodiscard]] QString localizedActionName(const QString &name) const override;
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &name) const override;
    void doAction(const QString &name) override;

private:
    // Qt Quick's actions of the item while its interface is still in the cache.
    [[nodiscard]] QAccessibleActionInterface *innerActions() const;
    // The sheet's name, empty while the item offers none (a picker's rows) or has no sheet.
    [[nodiscard]] QString optionsName() const;

    QPointer<QQuickItem> _item;
    QAccessibleInterface *_inner;
    QAccessible::Id _innerId;
    // Whether the item declares a sheet of options and the long press that opens it.
    bool _hasOptions;
};

} // namespace orvelle
