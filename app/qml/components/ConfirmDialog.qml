import QtQuick
import QtQuick.Controls
import Orvelle

// Asks before an action that cannot be undone: a text, "Cancel", and the action's button in the
// error colour. `confirmed` is emitted on the action; closing is left to the caller.
AppDialog {
    id: root

    property string message
    property string confirmText

    signal confirmed

    preferredWidth: 440

    Text {
        textFormat: Text.PlainText
        objectName: "confirmMessage"
        anchors.left: parent.left
        anchors.right: parent.right
        text: root.message
        color: Theme.onSurfaceVariant
        font.pixelSize: Theme.fontSizeBody
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    actions: [
        TextButton {
            objectName: "confirmCancel"
            text: qsTr("Cancel")
            onClicked: root.close()
        },
        TextButton {
            id: confirmButton
            objectName: "confirmAction"
            text: root.confirmText
            onClicked: root.confirmed()
            contentItem: Text {
                textFormat: Text.PlainText
                text: confirmButton.text
                color: Theme.error
                font.pixelSize: Theme.fontSizeLabel
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    ]
}
