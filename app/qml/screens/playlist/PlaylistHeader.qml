import QtQuick
import QtQuick.Layouts
import Orvelle

// The first row of a playlist page: the default cover (never the songs' art), the playlist's name
// with its owner, who is always the user, and the button that opens the playlist's options.
Item {
    id: root

    property string name

    signal optionsRequested

    implicitHeight: row.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: root.name

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 16
        // Lined up with the tiles below: the cover with theirs, the button with their indicators.
        anchors.leftMargin: Math.max(16, Math.round((root.width - 960) / 2) + 8)
        anchors.rightMargin: anchors.leftMargin
        spacing: 16

        Image {
            objectName: "playlistHeaderCover"
            Layout.preferredWidth: 128
            Layout.preferredHeight: 128
            Layout.alignment: Qt.AlignVCenter
            source: "qrc:/Orvelle/assets/default-cover.png"
            sourceSize.width: 256
            sourceSize.height: 256
            fillMode: Image.PreserveAspectCrop
            smooth: true
            Accessible.ignored: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 8

            Text {
                textFormat: Text.PlainText
                objectName: "playlistHeaderName"
                Layout.fillWidth: true
                text: root.name
                color: Theme.onSurface
                font.pixelSize: Theme.fontSizeDisplay
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            RowLayout {
                spacing: 4

                AppIcon {
                    name: "account_circle"
                    size: 16
                    color: Theme.onSurfaceVariant
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "playlistHeaderOwner"
                    text: qsTr("You")
                    color: Theme.bodyMediumColor
                    font.pixelSize: Theme.bodyMediumSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: qsTr("Owner: %1").arg(text)
                }
            }
        }

        IconButton {
            objectName: "playlistOptionsButton"
            Layout.alignment: Qt.AlignVCenter
            iconName: "more_horiz"
            iconColor: Theme.onSurfaceVariant
            text: qsTr("Playlist options")
            onClicked: root.optionsRequested()
        }
    }
}
