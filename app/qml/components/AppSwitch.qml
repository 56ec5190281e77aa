import QtQuick
import QtQuick.Controls
import Orvelle.Shell

// An on/off switch: a pill track, its knob growing and moving to the end when on.
Switch {
    id: root

    implicitWidth: 52
    implicitHeight: 32
    padding: 0
    spacing: 0
    hoverEnabled: true

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: height / 2
        color: root.checked ? Theme.primary : "#2A2A2A"
        border.width: root.checked ? 0 : 2
        border.color: "#8A8A8A"
        opacity: root.enabled ? 1 : 0.38

        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            id: knob
            readonly property real size: root.down ? 28 : root.checked ? 24 : 16
            width: size
            height: size
            radius: size / 2
            anchors.verticalCenter: parent.verticalCenter
            x: root.checked ? parent.width - 4 - size : 8 - (size - 16) / 2
            color: root.checked ? Theme.onPrimary : "#8A8A8A"

            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: 120 } }
            Behavior on height { NumberAnimation { duration: 120 } }
        }

        Rectangle {
            anchors.centerIn: knob
            width: 40
            height: 40
            radius: 20
            color: "white"
            opacity: root.down ? 0.12 : root.hovered ? 0.08 : 0
        }

        FocusRing {
            radius: parent.radius + 2
            shown: root.visualFocus
        }
    }

    contentItem: Item {}
}
