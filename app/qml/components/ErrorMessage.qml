import QtQuick
import QtQuick.Layouts
import Orvelle

// A failure shown in the middle of the space it is given.
Item {
    id: root

    property string message

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 48)
        spacing: 10

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 40
            color: Theme.error
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.maximumWidth: 480
            text: root.message
            color: Theme.secondary
            font.pixelSize: Theme.bodyMediumSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // A server's message may be any length: a few lines here, the whole in the log.
            maximumLineCount: 6
            elide: Text.ElideRight
            onTextChanged: if (text.length > 0) console.info("Message shown:", text)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
