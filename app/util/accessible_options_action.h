#pragma once

#include <QAccessible>
#include <QPointer>

#include <memory>

class QQuickItem;

namespace orvelle {

// The accessibility actions of an item whose long press opens a sheet of options: Qt Quick's own,
// and "show menu", named like the sheet (the item's `optionsName`), which opens it through the
// item's `longPressed` signal as the Menu key does. Qt Quick 6.4 lets QML add no action of this kind.
class OptionsAction final : public QAccessibleActionInterface {
public:
    // Null for an item without options.
    [[nodiscard]] static std::unique_ptr<OptionsAction> forItem(QQuickItem *item,
                                                                QAccessibleInterface *inner);

    [[nodiscard]] QStringList actionNames() const override;
    [[nodiscard]] QString localizedActionName(const QString &name) const override;
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &name) const override;
    void doAction(const QString &name) override;

private:
    OptionsAction(QQuickItem *item, QAccessibleInterface *inner);

    // Qt Quick's actions of the item while its interface is still in the cache.
    [[nodiscard]] QAccessibleActionInterface *innerActions() const;
    // The sheet's name, empty while the item offers none (a picker's rows).
    [[nodiscard]] QString optionsName() const;

    QPointer<QQuickItem> _item;
    QAccessibleInterface *_inner;
    QAccessible::Id _innerId;
};

} // namespace orvelle
