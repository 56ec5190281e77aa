pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// Shows one popup at a time (a bottom sheet over a page, a dialog over a sheet): made when opened,
// destroyed once it has closed. The keyboard focus then goes back to the item the popup was opened
// from while that is still shown, else to `focusTarget` while that is. The host goes with the item
// it sits in, and so do its popups; nothing here runs after that.
Item {
    id: root

    // Where the focus goes back when the popup's own item is gone; none leaves it to `returned`.
    property Item focusTarget: null
    // The item the popups are made in, which finds them their window: the host itself in a page;
    // a sheet's content item for its dialogs, as a sheet takes no second item beside its content.
    property Item popupParent: root
    // The popup shown, if any.
    property T.Popup current: null
    // The item the current popup was opened from.
    property Item _openedFrom: null

    // After a popup has closed and the focus was handed back.
    signal returned

    // Opens a popup made from `component` unless one is shown already; returns it, or null.
    function open(component: Component, properties, openedFrom: Item): T.Popup {
        if (root.current !== null)
            return null;
        const popup = component.createObject(root.popupParent, properties);
        if (popup === null)
            return null;
        root._openedFrom = openedFrom;
        root.current = popup;
        popup.open();
        return popup;
    }

    function _finish() {
        // Untyped, so that destroy (which no type declares) is looked up when called.
        const closed = [root.current];
        const from = root._openedFrom;
        root.current = null;
        root._openedFrom = null;
        if (from !== null && from.visible)
            from.forceActiveFocus(Qt.TabFocusReason);
        else if (root.focusTarget !== null && root.focusTarget.visible)
            root.focusTarget.forceActiveFocus();
        root.returned();
        closed[0].destroy();
    }

    Connections {
        target: root.current
        function onClosed() {
            root._finish();
        }
    }
}
