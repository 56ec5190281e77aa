import QtQuick
import Orvelle

// A page whose body is one centred text.
AppPage {
    id: root

    property string message

    Text {
        textFormat: Text.PlainText
        objectName: "pageMessage"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        text: root.message
        color: Theme.bodyMediumColor
        font.pixelSize: Theme.bodyMediumSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
