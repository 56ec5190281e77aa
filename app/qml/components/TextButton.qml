import QtQuick
import QtQuick.Controls
import Orvelle

// A low-emphasis button: the label in the primary colour on a transparent pill.
AbstractButton {
    id: root

    implicitHeight: 40
    implicitWidth: Math.max(64, label.implicitWidth + 24)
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
        color: "transparent"

        StateLayer {
            radius: parent.radius
            color: Theme.primary
            hovered: root.hovered
            pressed: root.down
        }

        FocusRing {
            radius: parent.radius + 2
            shown: root.visualFocus
        }
    }

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: root.text
        color: Theme.primary
        font.pixelSize: Theme.fontSizeLabel
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
