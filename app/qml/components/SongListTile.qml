pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvelle

// One song of a list of found songs: the album's cover, title and artist, and an add button at the
// end. It shows no download state. An item delegate, so screen readers meet a list item. The song
// being played has its title in the accent colour.
T.ItemDelegate {
    id: root

    property string title
    property string subtitle
    property bool nowPlaying: false
    // The album whose low-quality cover is shown; empty shows the default cover.
    property string albumId

    signal tap
    signal addPressed

    implicitHeight: 64
    implicitWidth: content.implicitWidth
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    Accessible.role: Accessible.ListItem
    Accessible.name: root.title
    Accessible.description: root.nowPlaying ? (root.subtitle.length > 0 ? qsTr("Now playing") + ", " + root.subtitle
                                                                       : qsTr("Now playing"))
                                            : root.subtitle
    Accessible.onPressAction: root.tap()
    onClicked: root.tap()
    Keys.onReturnPressed: root.tap()
    Keys.onEnterPressed: root.tap()

    background: Rectangle {
        radius: Theme.listTileRadius
        color: "transparent"

        StateLayer {
            radius: Theme.listTileRadius
            hovered: root.hovered && !addButton.hovered
            pressed: root.down
        }

        // Drawn inside the row, so a list that clips its rows never cuts it.
        FocusRing {
            radius: Theme.listTileRadius - 2
            inset: 2
            shown: root.visualFocus
        }
    }

    contentItem: RowLayout {
        id: content
        spacing: 16

        SongCover {
            objectName: "songCover"
            Layout.leftMargin: 16
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            albumId: root.albumId
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                textFormat: Text.PlainText
                objectName: "songTitle"
                Layout.fillWidth: true
                text: root.title
                color: root.nowPlaying ? Theme.primary : Theme.onSurface
                font.pixelSize: Theme.fontSizeBody
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }

            Text {
                textFormat: Text.PlainText
                objectName: "songSubtitle"
                Layout.fillWidth: true
                visible: root.subtitle.length > 0
                text: root.subtitle
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                elide: Text.ElideRight
            }
        }

        AbstractButton {
            id: addButton
            objectName: "songAddButton"
            Layout.rightMargin: 8
            implicitWidth: 40
            implicitHeight: 40
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            text: qsTr("Add “%1” to a playlist").arg(root.title)
            Accessible.role: Accessible.Button
            Accessible.name: addButton.text
            Accessible.onPressAction: root.addPressed()
            onClicked: root.addPressed()
            Keys.onReturnPressed: root.addPressed()
            Keys.onEnterPressed: root.addPressed()

            background: Rectangle {
                radius: width / 2
                color: "transparent"

                StateLayer {
                    radius: parent.radius
                    hovered: addButton.hovered
                    pressed: addButton.down
                }

                FocusRing {
                    radius: parent.radius + 2
                    shown: addButton.visualFocus
                }
            }

            // A filled circle with a plus cut out of it.
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    radius: 11
                    color: Theme.onSurface

                    Rectangle {
                        anchors.centerIn: parent
                        width: 12
                        height: 2
                        radius: 1
                        color: Theme.surface
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 2
                        height: 12
                        radius: 1
                        color: Theme.surface
                    }
                }
            }
        }
    }

    // The album's low-quality cover with rounded corners once it is on disk; the default cover
    // before that, when it cannot be had, and (square) for a song without an album.
    component SongCover: Item {
        id: cover

        property string albumId
        // One state holder for as long as the cover is shown.
        property ArtworkCubit artwork: null
        property bool ready: false

        onAlbumIdChanged: load()
        Component.onCompleted: {
            cover.ready = true;
            load();
        }
        Component.onDestruction: if (cover.artwork) cover.artwork.close()

        function load() {
            if (!cover.ready || cover.albumId.length === 0)
                return;
            if (!cover.artwork)
                cover.artwork = ArtworkRepository.createCubit(cover);
            cover.artwork.requestImage(cover.albumId);
        }

        RoundImage {
            objectName: "songCoverImage"
            anchors.fill: parent
            radius: cover.albumId.length > 0 ? 8 : 0
            source: cover.artwork && cover.artwork.kind === ArtworkState.Visible
                    ? cover.artwork.fileUrl : "qrc:/Orvelle/assets/default-cover.png"
        }
    }
}
