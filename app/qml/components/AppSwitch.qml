import QtQuick
import QtQuick.Controls
import Orvelle

// An on/off switch: a pill track, its knob growing and moving to the end when on. Its `text` is not
// shown; it names the switch for screen readers.
Switch {
    id: root

    // What a click does, for a screen reader's actions.
    function flip() {
        root.toggle();
        root.toggled();
    }

    implicitWidth: 52
    implicitHeight: 32
    padding: 0
    spacing: 0
    hoverEnabled: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: root.text
    Accessible.checkable: true
    Accessible.checked: root.checked
    Accessible.onToggleAction: root.flip()
    Accessible.onPressAction: root.flip()

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: height / 2
        color: root.checked ? Theme.primary : Theme.surfaceContainerHighest
        border.width: root.checked ? 0 : 2
        border.color: Theme.outline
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
            color: root.checked ? Theme.onPrimary : Theme.outline

            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: 120 } }
            Behavior on height { NumberAnimation { duration: 120 } }
        }

        Rectangle {
            anchors.centerIn: knob
            width: 40
            height: 40
            radius: 20
            color: Theme.stateLayerColor
            opacity: root.down ? 0.12 : root.hovered ? 0.08 : 0
        }

        FocusRing {
            radius: parent.radius + 2
            shown: root.visualFocus
        }
    }

    contentItem: Item {}
}
