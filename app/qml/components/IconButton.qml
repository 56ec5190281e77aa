import QtQuick
import QtQuick.Controls
import Orvelle

// A round button holding one icon. Its `text` is not shown; it names the button for screen readers.
AbstractButton {
    id: root

    property string iconName
    property color iconColor: Theme.appBarIcon
    property real iconSize: 24

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.38
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.onPressAction: root.clicked()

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
