import QtQuick
import QtQuick.Layouts
import Orvelle

// Who is logged in. Takes no space while nobody is.
Item {
    id: root

    readonly property bool authenticated: AuthCubit.authenticated

    objectName: "profileHeader"
    visible: authenticated
    implicitHeight: authenticated ? row.implicitHeight + 32 : 0
    implicitWidth: row.implicitWidth + 32

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 20

        RoundImage {
            objectName: "profileAvatar"
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            source: "qrc:/Orvelle/assets/default-avatar.jpg"
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "profileName"
                Layout.fillWidth: true
                text: AuthCubit.authenticated ? AuthCubit.username : qsTr("Anonymous")
                color: Theme.onSurface
                font.pixelSize: Theme.fontSizeTitle
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: qsTr("Beta Tester")
                color: Theme.secondary
                font.pixelSize: Theme.fontSizeBody
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
