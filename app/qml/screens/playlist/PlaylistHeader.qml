import QtQuick
import QtQuick.Layouts
import Orvelle

// The first row of a playlist page: the default cover (never the songs' art), the playlist's name
// with its owner, who is always the user, and the button that opens the playlist's options. While a
// "Download All" of the playlist runs: how many of its songs are on disk, the whole's progress and
// a button that cancels the rest.
Item {
    id: root

    property string name
    property string playlistId
    // The revision is read so that the binding follows the batches' comings and goings.
    readonly property DownloadBatch batch: root.playlistId.length > 0 && DownloadCubit.revision >= 0
                                           ? DownloadCubit.batch(root.playlistId) : null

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

            RowLayout {
                objectName: "playlistDownloadProgress"
                visible: root.batch !== null
                Layout.fillWidth: true
                spacing: 8

                Text {
                    id: batchText
                    objectName: "playlistDownloadText"
                    textFormat: Text.PlainText
                    text: root.batch !== null ? qsTr("Downloading %1 of %2").arg(root.batch.finished).arg(root.batch.total)
                                              : ""
                    color: Theme.bodyMediumColor
                    font.pixelSize: Theme.bodyMediumSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Rectangle {
                    objectName: "playlistDownloadBar"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 240
                    implicitHeight: 4
                    radius: 2
                    color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.24)
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: batchText.text

                    Rectangle {
                        width: parent.width * (root.batch !== null ? root.batch.progress : 0)
                        height: parent.height
                        radius: parent.radius
                        color: Theme.primary
                    }
                }

                IconButton {
                    objectName: "cancelPlaylistDownloadButton"
                    iconName: "close"
                    iconColor: Theme.onSurfaceVariant
                    text: qsTr("Cancel the remaining downloads")
                    onClicked: DownloadCubit.requestCancelAll(root.playlistId)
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
