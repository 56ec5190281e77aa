import QtQuick
import QtQuick.Layouts
import Orvelle

// Shown once the server no longer takes the stored login: one line and a way to log in again with
// the same user name. The stored login stays until the new log-in replaces it.
Rectangle {
    id: root

    function loginDialogFinished(result) {
        if (result === null || result === undefined)
            return;
        AuthCubit.requestLogin(result.username, result.password, root, () => {
            if (AuthCubit.authenticated)
                Messenger.showSnackBar(qsTr("Logged in successfully as %1").arg(AuthCubit.username));
            else if (AuthCubit.kind === AuthState.Error)
                Messenger.showSnackBar(AuthCubit.message);
        });
    }

    objectName: "expiredLoginBanner"
    visible: AuthCubit.loginExpired
    implicitHeight: visible ? row.implicitHeight + 16 : 0
    color: Theme.surfaceContainerHigh

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        AppIcon {
            name: "error_outline"
            color: Theme.error
        }

        Text {
            objectName: "expiredLoginText"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTr("Your login has expired")
            color: Theme.onSurface
            font.pixelSize: Theme.bodyMediumSize
            elide: Text.ElideRight
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        TextButton {
            objectName: "expiredLoginButton"
            text: qsTr("Log in again")
            onClicked: loginDialog.openWithName(AuthCubit.username)
        }
    }

    LoginDialog {
        id: loginDialog
        objectName: "expiredLoginDialog"
        onFinished: result => root.loginDialogFinished(result)
    }
}
