import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvelle

// A centred modal dialog: a title, its content, and a row of actions at the bottom right.
Dialog {
    id: root

    property alias actions: actionRow.data
    property real preferredWidth: 400

    parent: Overlay.overlay
    // The overlay is not below the root item, so the colours are set here again.
    Material.theme: Material.Dark
    Material.accent: Theme.primary
    Material.background: Theme.surfaceContainerHigh
    Material.foreground: Theme.onSurface
    anchors.centerIn: parent
    width: Math.min(Math.max(preferredWidth, 280), parent ? parent.width - 48 : preferredWidth)
    modal: true
    focus: true
    padding: 24
    topPadding: 16
    bottomPadding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 28
        color: Theme.surfaceContainerHigh
    }

    Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    header: Text {
        textFormat: Text.PlainText
        text: root.title
        visible: root.title.length > 0
        color: Theme.onSurface
        font.pixelSize: Theme.fontSizeHeadline
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    footer: Item {
        implicitHeight: actionRow.implicitHeight + 32
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing.type: Easing.InCubic }
    }
}
