import QtQuick
import QtQuick.Layouts
import Orvelle

// A failure shown in the middle of the space it is given: what went wrong in one sentence, the
// way on, and the program's own message below.
Item {
    id: root

    property string message
    // The message as the page's text, for readers that look for one.
    readonly property string text: root.message
    // A Failure kind; Failure.Other shows no sentence.
    property int failure: Failure.Other
    // A cause in words, or "" when the kind says nothing more than the message.
    readonly property string cause: {
        switch (root.failure) {
        case Failure.Unreachable:
        case Failure.NoAnswer:
            return qsTr("Cannot reach the server");
        case Failure.Refused:
            return qsTr("The server refused the request");
        case Failure.LoginExpired:
            return qsTr("Your login has expired");
        case Failure.Unexpected:
            return qsTr("The server sent something unexpected");
        default:
            return "";
        }
    }

    // What the page shows, for the log; nothing while the page is hidden, as a person sees nothing.
    readonly property string shownMessage: root.visible ? root.message : ""

    signal retryClicked

    onShownMessageChanged: if (root.shownMessage.length > 0) console.info("Message shown:", root.shownMessage)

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
            objectName: "errorCause"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.maximumWidth: 480
            visible: text.length > 0
            text: root.cause
            color: Theme.onSurface
            font.pixelSize: Theme.fontSizeBody
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: messageText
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
            Accessible.role: Accessible.StaticText
            Accessible.name: messageText.text
        }

        TextButton {
            objectName: "errorRetry"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Retry")
            onClicked: root.retryClicked()
        }
    }
}
