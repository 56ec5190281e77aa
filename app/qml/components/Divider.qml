import QtQuick
import Orvelle

// A horizontal rule with the theme's space around it.
Item {
    implicitHeight: Theme.dividerSpace
    implicitWidth: 100

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.dividerThickness
        color: Theme.dividerColor
    }
}
