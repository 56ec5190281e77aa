import QtQuick
import QtQuick.Controls
import Orvelle

// An icon button of the full player, named by its tooltip. A toggle shows its state in the
// icon's strength and to screen readers.
IconButton {
    id: root

    // Whether it is a toggle, and whether the toggle is on.
    property bool toggle: false
    property bool on: false

    iconColor: toggle && !on ? Theme.playerOnCoverMuted : Theme.playerOnCover
    Accessible.checkable: toggle
    Accessible.checked: toggle && on
    ToolTip.visible: (hovered || visualFocus) && text.length > 0
    ToolTip.delay: visualFocus ? 0 : 500
    ToolTip.text: text

    // A toggle that is on has a dot under its icon.
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        width: 4
        height: 4
        radius: 2
        color: Theme.playerOnCover
        visible: root.toggle && root.on
    }
}
