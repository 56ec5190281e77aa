import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle.Shell

import "../../components"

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
                sourceSize: Qt.size(112, 112)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }

            ColumnLayout {
                spacing: 2

                Text {
                    objectName: "aboutName"
                    text: AppInfo.name
                    color: Theme.onSurface
                    font.pixelSize: 24
                }

                Text {
                    objectName: "aboutVersion"
                    text: "v" + AppInfo.version
                    color: Theme.bodySmallColor
                    font.pixelSize: Theme.bodySmallSize
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: "A music player for your own music server."
            color: Theme.bodyMediumColor
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    actions: [
        TextButton {
            objectName: "aboutClose"
            text: "Close"
            onClicked: root.close()
        }
    ]
}
