import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// A list row: title (with an optional badge after it), optional subtitle, and a trailing part
// (a chevron by default). A disabled row is dimmed and ignores taps.
AbstractButton {
    id: root

    property string title
    property string subtitle
    property string badge
    property bool chevron: true
    // Anything shown at the end instead of the chevron (a switch).
    property alias trailing: trailingSlot.data
    // For a row whose trailing switch it flips: the switch is what the keyboard and a screen reader
    // meet (named after the row), the whole row a target for the pointer.
    property bool switchable: false

    implicitHeight: Math.max(subtitle.length > 0 ? 72 : 56, content.implicitHeight + 16)
    implicitWidth: content.implicitWidth + 32
    focusPolicy: root.switchable ? Qt.NoFocus : Qt.StrongFocus
    hoverEnabled: true
    opacity: enabled ? 1 : 0.38
    Accessible.ignored: root.switchable
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    // The badge and the subtitle, in reading order.
    Accessible.description: [root.badge, root.subtitle].filter(part => part.length > 0).join("\n")
    // Pressed through a screen reader, a disabled control does nothing, as it does under the pointer.
    Accessible.onPressAction: if (root.enabled) root.clicked()
    // Enter activates the focused button, as Space does.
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

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            spacing: 2

            RowLayout {
                spacing: 10
                Layout.fillWidth: true

                Text {
                    textFormat: Text.PlainText
                    objectName: "rowTitle"
                    text: root.title
                    color: Theme.onSurface
                    font.pixelSize: Theme.fontSizeBody
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: root.badge.length === 0
                }

                TagBadge {
                    objectName: "rowBadge"
                    visible: root.badge.length > 0
                    text: root.badge
                }

                Item {
                    Layout.fillWidth: true
                    visible: root.badge.length > 0
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                text: root.subtitle
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                elide: Text.ElideMiddle
            }
        }

        Item {
            id: trailingSlot
            Layout.rightMargin: 16
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
            visible: children.length > 0
        }

        AppIcon {
            Layout.rightMargin: 12
            visible: root.chevron
            name: "chevron_right"
            color: Theme.secondary
        }
    }
}
