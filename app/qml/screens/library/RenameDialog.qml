import QtQuick
import QtQuick.Controls
import Orvelle

// Asks for a new name in an outlined field that has the focus. `renameRequested` carries the
// trimmed text; what to do with it is the sheet's business.
AppDialog {
    id: root

    property string hint
    property string initialText

    signal renameRequested(string name)

    preferredWidth: 420

    onAboutToShow: field.text = root.initialText
    // The current name selected, so typing replaces it and the arrow keys keep it.
    onOpened: {
        field.forceActiveFocus();
        field.selectAll();
    }

    AppTextField {
        id: field
        objectName: "renameField"
        anchors.left: parent.left
        anchors.right: parent.right
        hint: root.hint
        outlined: true
        onAccepted: renameButton.clicked()
    }

    actions: [
        TextButton {
            objectName: "renameCancel"
            text: qsTr("Cancel")
            onClicked: root.close()
        },
        TextButton {
            id: renameButton
            objectName: "renameConfirm"
            text: qsTr("Rename")
            onClicked: root.renameRequested(field.text.trim())
        }
    ]
}
