import QtQuick
import Orvelle

// One message at a time near the bottom of the window; a new one replaces the one shown.
Item {
    id: root

    property string text
    property bool shown: false

    function show(message, durationMs) {
        root.text = message;
        timer.interval = durationMs;
        root.shown = true;
        timer.restart();
    }

    implicitHeight: box.height
    visible: box.opacity > 0

    Rectangle {
        id: box
        objectName: "snackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: Math.min(560, root.width - 32)
        height: Math.max(48, message.implicitHeight + 28)
        radius: 4
        color: Theme.onSurface
        opacity: root.shown ? 1 : 0
        scale: root.shown ? 1 : 0.96
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text

        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Text {
            id: message
            textFormat: Text.PlainText
            objectName: "snackBarText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: root.text
            color: Theme.surface
            font.pixelSize: Theme.fontSizeLabel
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            onTextChanged: if (message.text.length > 0) console.info("Message shown:", message.text)
        }
    }

    Timer {
        id: timer
        onTriggered: root.shown = false
    }
}
