import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvelle

// A modal sheet that rises from the window's bottom edge over the dimmed page. Escape, a click
// outside it and the back control (the Back key, Alt+Left, the mouse's back button) close it.
// `title` names it for screen readers; it is not shown.
Dialog {
    id: root

    property real maxWidth: 640
    // 0 below the window's edge, 1 fully up; the transitions move it.
    property real progress: 1

    parent: Overlay.overlay
    // The overlay is not below the root item, so the colours are set here again.
    Material.theme: Material.Dark
    Material.accent: Theme.primary
    Material.background: Theme.surfaceContainerHigh
    Material.foreground: Theme.onSurface
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, root.maxWidth) : root.maxWidth
    height: parent ? Math.min(implicitHeight, parent.height - 32) : implicitHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height * root.progress : 0
    padding: 8
    // Room for the drag handle.
    topPadding: 24
    bottomPadding: 16
    header: null
    footer: null

    // Escape reaches the sheet through its items as well, also after a dialog opened from it has
    // closed (the popup's own Escape handling stops working then).
    contentItem: FocusScope {
        Keys.onEscapePressed: root.close()
        Keys.onBackPressed: root.close()
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            // The lower corners go under the window's edge.
            anchors.bottomMargin: -radius
            radius: 28
            color: Theme.surfaceContainerHigh
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 32
            height: 4
            radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }

        TapHandler {
            acceptedButtons: Qt.BackButton
            onTapped: root.close()
        }
    }

    // Dialogs opened from the sheet. They go with it; once one has closed, the keyboard is back in
    // the sheet.
    readonly property SheetHost dialogs: SheetHost {
        popupParent: root.contentItem
        onReturned: root.refocus()
    }

    // A dialog lives while it is shown: made when opened (with a fresh text field), gone once closed.
    function openDialog(component: Component) {
        root.dialogs.open(component, {}, null);
    }

    // For a change asked from one of the sheet's dialogs, to call once the change has ended: closes
    // that dialog, then the sheet, each only if it is still shown.
    function closeAfterChange(dialog) {
        return () => {
            if (root.dialogs.current === dialog && dialog.visible)
                dialog.close();
            if (root.visible)
                root.close();
        };
    }

    // After a dialog opened from the sheet has closed: the keyboard is back in the sheet, so that
    // Escape closes it.
    function refocus() {
        refocusLater.restart();
    }

    // The closing popup hands the focus back to the window after its own signal; this comes after.
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: if (root.opened) root.forceActiveFocus()
    }

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    Shortcut {
        sequences: [StandardKey.Back]
        enabled: root.opened
        onActivated: root.close()
    }

    enter: Transition {
        NumberAnimation { property: "progress"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "progress"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }
}
