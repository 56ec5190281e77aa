pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvelle

// The tab bar: four destinations, the selected one marked by a pill in the secondary colour at
// alpha 55. No tooltips.
Rectangle {
    id: root

    property int currentIndex: 0
    readonly property var destinations: Router.tabs

    signal tapped(int index)

    implicitHeight: 80
    color: Theme.surfaceContainer
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Pages")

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

            // A tab button for its accessible role (a page tab); the selection is the router's.
            T.TabButton {
                id: destination

                required property var modelData
                required property int index
                readonly property bool selected: destination.index === root.currentIndex

                objectName: "navDestination" + index
                text: modelData.label
                Layout.fillWidth: true
                Layout.fillHeight: true
                checkable: false
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: destination.text
                Accessible.selectable: true
                Accessible.selected: destination.selected
                Accessible.onPressAction: destination.clicked()
                Keys.onReturnPressed: destination.clicked()
                Keys.onEnterPressed: destination.clicked()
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
                        color: Theme.navIndicatorColor
                        opacity: destination.selected ? 1 : 0
                        scale: destination.selected ? 1 : 0.6
                        Behavior on opacity { NumberAnimation { duration: 150 } }
                        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    }

                    Rectangle {
                        anchors.fill: indicator
                        radius: indicator.radius
                        color: Theme.stateLayerColor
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
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: indicator.bottom
                        anchors.topMargin: 4
                        text: destination.text
                        color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                        opacity: destination.selected ? 1 : 0.8
                        font.pixelSize: Theme.fontSizeCaption
                        font.weight: destination.selected ? Font.Bold : Font.Medium
                    }
                }
            }
        }
    }
}
