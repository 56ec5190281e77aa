import QtQuick
import QtQuick.Layouts
import Orvelle

// The collapsed player: the song's title and artist and the play/pause button.
Item {
    id: root

    property bool hasSong: false
    property string title
    property string artist
    // The song's file is still being downloaded; it starts once it is there.
    property bool waiting: false
    property bool isPlaying: false

    signal playPause

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: "miniPlayerTitle"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: root.hasSong ? root.title : qsTr("Unknown Title")
                color: Theme.playerOnCover
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }

            Text {
                objectName: "miniPlayerArtist"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: root.waiting ? qsTr("Downloading…") : root.hasSong && root.artist.length > 0 ? root.artist : qsTr("Unknown Artist")
                color: Theme.playerOnCoverMuted
                font.pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }

        PlayPauseButton {
            objectName: "playPauseButton"
            Layout.alignment: Qt.AlignVCenter
            isPlaying: root.isPlaying
            onClicked: root.playPause()
        }
    }
}
