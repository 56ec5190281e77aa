import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The program's name, version and a line about it.
AppDialog {
    id: root

    objectName: "aboutDialog"
    preferredWidth: 380

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        RowLayout {
            Layout.topMargin: 16
            spacing: 16

            Image {
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                source: "qrc:/Orvelle/assets/logo.png"
                sourceSize.width: 112
                sourceSize.height: 112
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }

            ColumnLayout {
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    objectName: "aboutName"
                    text: AppInfo.name
                    color: Theme.onSurface
                    font.pixelSize: Theme.fontSizeHeadline
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "aboutVersion"
                    text: qsTr("v%1").arg(AppInfo.version)
                    color: Theme.bodySmallColor
                    font.pixelSize: Theme.bodySmallSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTr("A music player for your own music server.")
            color: Theme.bodyMediumColor
            font.pixelSize: Theme.fontSizeLabel
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    actions: [
        TextButton {
            objectName: "aboutClose"
            text: qsTr("Close")
            onClicked: root.close()
        }
    ]
}
