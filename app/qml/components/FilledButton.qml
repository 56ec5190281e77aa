import QtQuick
import QtQuick.Controls
import Orvelle

// The high-emphasis button: primary colour, its text in the on-primary colour.
AbstractButton {
    id: root

    implicitHeight: 48
    implicitWidth: Math.max(120, label.implicitWidth + 48)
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

    background: Rectangle {
        radius: height / 2
        color: Theme.primary

        StateLayer {
            radius: parent.radius
            color: Theme.onPrimary
            hovered: root.hovered
            pressed: root.down
        }

        FocusRing {
            radius: parent.radius + 3
            inset: -3
            color: "transparent"
            border.color: Theme.onSurface
            shown: root.visualFocus
        }
    }

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: root.text
        color: Theme.onPrimary
        font.pixelSize: Theme.fontSizeBody
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
