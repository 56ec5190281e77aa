import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The program's name, version, a line about it and its keyboard shortcuts.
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

        Text {
            Layout.fillWidth: true
            text: qsTr("Keyboard shortcuts")
            color: Theme.onSurface
            font.pixelSize: Theme.fontSizeLabel
            font.bold: true
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        GridLayout {
            objectName: "shortcutList"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 6

            Repeater {
                // The key, then what it does.
                model: [
                    qsTr("Space"), qsTr("Play or pause"),
                    qsTr("Ctrl+Right"), qsTr("Next song"),
                    qsTr("Ctrl+Left"), qsTr("Previous song"),
                    qsTr("Media keys"), qsTr("Play, pause, next and previous"),
                    qsTr("Ctrl+F"), qsTr("Search"),
                    qsTr("Esc"), qsTr("Back, or close the player"),
                    qsTr("Ctrl+Q"), qsTr("Quit")
                ]

                Text {
                    required property string modelData
                    required property int index

                    Layout.fillWidth: index % 2 === 1
                    text: modelData
                    color: index % 2 === 0 ? Theme.onSurface : Theme.bodyMediumColor
                    font.pixelSize: Theme.bodySmallSize
                    font.bold: index % 2 === 0
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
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
