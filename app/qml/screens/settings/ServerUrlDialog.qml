import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// Edits the home server's address. Closes with the trimmed text on "Save", with nothing
// otherwise. The address is not validated.
AppDialog {
    id: root

    property string currentUrl
    property bool loggedIn
    property var outcome: null
    readonly property string sampleUrl: "https://music.example.com"

    // The new address, or null when the dialog closed without one.
    signal finished(var result)

    function openWith(url, wasLoggedIn) {
        root.currentUrl = url;
        root.loggedIn = wasLoggedIn;
        root.outcome = null;
        field.text = url;
        root.open();
    }

    objectName: "serverUrlDialog"
    title: qsTr("Edit server")
    preferredWidth: 440

    onOpened: {
        field.forceActiveFocus();
        field.selectAll();
    }
    onClosed: root.finished(root.outcome)

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        AppTextField {
            id: field
            objectName: "serverUrlField"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: qsTr("Server URL")
            hint: root.sampleUrl
            outlined: true
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: save.clicked()
        }

        Text {
            textFormat: Text.PlainText
            objectName: "serverUrlWarning"
            Layout.fillWidth: true
            visible: root.loggedIn
            text: qsTr("Changing the server URL will log you out.")
            color: Theme.error
            font.pixelSize: Theme.fontSizeCaption
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    actions: [
        TextButton {
            objectName: "serverUrlCancel"
            text: qsTr("Cancel")
            onClicked: root.close()
        },
        TextButton {
            id: save
            objectName: "serverUrlSave"
            text: qsTr("Save")
            onClicked: {
                root.outcome = field.text.trim();
                root.close();
            }
        }
    ]
}
