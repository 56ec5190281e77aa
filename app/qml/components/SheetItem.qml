import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// One action of a bottom sheet: an icon and a label. Activated by a click, Space or Enter.
AbstractButton {
    id: root

    property string iconName
    property color tint: Theme.onSurface

    implicitHeight: 56
    implicitWidth: content.implicitWidth + 32
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.38
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    // Pressed through a screen reader, a disabled control does nothing, as it does under the pointer.
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: Theme.listTileRadius
        color: "transparent"

        StateLayer {
            radius: Theme.listTileRadius
            hovered: root.hovered
            pressed: root.down
        }

        FocusRing {
            radius: Theme.listTileRadius + 2
            shown: root.visualFocus
        }
    }

    contentItem: RowLayout {
        id: content
        spacing: 16

        AppIcon {
            Layout.leftMargin: 16
            name: root.iconName
            color: root.tint
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.rightMargin: 16
            text: root.text
            color: root.tint
            font.pixelSize: Theme.fontSizeBody
            elide: Text.ElideRight
        }
    }
}
