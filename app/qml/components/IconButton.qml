import QtQuick
import QtQuick.Controls
import Orvelle

// A round button holding one icon. Its `text` is not shown; it names the button for screen readers.
AbstractButton {
    id: root

    property string iconName
    property color iconColor: Theme.appBarIcon
    property real iconSize: 24
    // False while what holds the button is folded away: a pointer left resting where the button
    // was keeps it hovered, and its tip would stay over whatever shows there now.
    property bool tipAllowed: true

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.38
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    // Pressed through a screen reader, a disabled control does nothing, as it does under the pointer.
    Accessible.onPressAction: if (root.enabled) root.clicked()
    // Enter activates the focused button, as Space does.
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    // The name shown on hover and on keyboard focus, since the icon alone says it to nobody.
    ToolTip.text: root.text
    ToolTip.visible: root.tipAllowed && root.text.length > 0 && (root.hovered || root.visualFocus)
    ToolTip.delay: root.visualFocus ? 0 : 500

    background: Rectangle {
        radius: width / 2
        color: "transparent"

        StateLayer {
            radius: parent.radius
            hovered: root.hovered
            pressed: root.down
        }

        FocusRing {
            radius: parent.radius + 2
            shown: root.visualFocus
        }
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: root.iconName
            color: root.iconColor
            size: root.iconSize
        }
    }
}
