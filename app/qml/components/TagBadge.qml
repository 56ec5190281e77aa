import QtQuick
import Orvelle

// A small coloured label. Without colours it takes the theme's error-container pair.
Rectangle {
    id: root

    property string text
    property color textColor: Theme.onErrorContainer
    property color backgroundColor: Theme.errorContainer

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8
    radius: 6
    color: root.backgroundColor

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.pixelSize: Theme.bodySmallSize
    }
}
