pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle.Shell

import "../components"

// The tab bar: four destinations, the selected one marked by a pill in the secondary colour at
// alpha 55. No tooltips.
Rectangle {
    id: root

    property int currentIndex: 0
    readonly property var destinations: [
        { "label": "Library", "icon": "library" },
        { "label": "Search", "icon": "search" },
        { "label": "Request", "icon": "mail" },
        { "label": "Settings", "icon": "settings" }
    ]

    signal tapped(int index)

    implicitHeight: 80
    color: Theme.surfaceContainer

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.secondaryContainer
    }

    RowLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(parent.width, 640)
        spacing: 8

        Repeater {
            model: root.destinations

            AbstractButton {
                id: destination

                required property var modelData
                required property int index
                readonly property bool selected: destination.index === root.currentIndex

                objectName: "navDestination" + index
                text: modelData.label
                Layout.fillWidth: true
                Layout.fillHeight: true
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                onClicked: root.tapped(destination.index)

                background: Item {}

                contentItem: Item {
                    Rectangle {
                        id: indicator
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: 64
                        height: 32
                        radius: 16
                        color: Qt.rgba(Theme.secondary.r, Theme.secondary.g, Theme.secondary.b, 55 / 255)
                        opacity: destination.selected ? 1 : 0
                        scale: destination.selected ? 1 : 0.6
                        Behavior on opacity { NumberAnimation { duration: 150 } }
                        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    }

                    Rectangle {
                        anchors.fill: indicator
                        radius: indicator.radius
                        color: "white"
                        opacity: destination.down ? 0.12 : destination.hovered ? 0.08 : 0
                    }

                    FocusRing {
                        anchors.fill: indicator
                        radius: indicator.radius + 2
                        shown: destination.visualFocus
                    }

                    AppIcon {
                        anchors.centerIn: indicator
                        name: destination.modelData.icon
                        color: Theme.onSurface
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: indicator.bottom
                        anchors.topMargin: 4
                        text: destination.text
                        color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                        opacity: destination.selected ? 1 : 0.8
                        font.pixelSize: 12
                        font.weight: destination.selected ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }
}
