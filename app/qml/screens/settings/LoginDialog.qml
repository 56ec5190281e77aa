import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// Asks for user name and password. Closes with both trimmed when neither is empty, with nothing
// otherwise.
AppDialog {
    id: root

    property var outcome: null

    signal finished(var result)

    function openEmpty() {
        root.outcome = null;
        username.text = "";
        password.text = "";
        root.open();
    }

    // With the user name given, so only the password is asked for.
    function openWithName(name) {
        root.outcome = null;
        username.text = name;
        password.text = "";
        root.open();
    }

    function submit() {
        const name = username.text.trim();
        const secret = password.text.trim();
        root.outcome = name.length > 0 && secret.length > 0 ? { "username": name, "password": secret } : null;
        root.close();
    }

    objectName: "loginDialog"
    title: qsTr("Log in")
    preferredWidth: 400

    onOpened: username.text.length > 0 ? password.forceActiveFocus() : username.forceActiveFocus()
    // The texts do not outlive the dialog.
    onClosed: {
        const outcome = root.outcome;
        root.outcome = null;
        username.text = "";
        password.text = "";
        root.finished(outcome);
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        AppTextField {
            id: username
            objectName: "usernameField"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: qsTr("Username")
            outlined: true
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            KeyNavigation.tab: password
            onAccepted: password.forceActiveFocus()
        }

        AppTextField {
            id: password
            objectName: "passwordField"
            Layout.fillWidth: true
            label: qsTr("Password")
            outlined: true
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase
                              | Qt.ImhNoPredictiveText
            onAccepted: root.submit()
        }
    }

    actions: [
        TextButton {
            objectName: "loginCancel"
            text: qsTr("Cancel")
            onClicked: root.close()
        },
        TextButton {
            objectName: "loginSubmit"
            text: qsTr("Log in")
            onClicked: root.submit()
        }
    ]
}
