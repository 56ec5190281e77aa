pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvelle

// Every song whose file is on disk, whatever the server's state: a tap plays it (with "Continue
// with the next song" on, the page's list becomes the queue), the bin removes its file. The header
// gives the count and the total size.
AppPage {
    id: root

    function play(song, row) {
        if (song.songFiles.length === 0)
            return;
        MusicPlayerCubit.requestPlayFromList(list.model, row, song);
    }

    function remove(song) {
        if (song.songFiles.length === 0)
            return;
        const file = song.songFiles[0];
        const fileId = file.id;
        DownloadCubit.requestDelete(file, root, () => {
            if (DownloadCubit.kind === DownloadState.Deleted && DownloadCubit.fileId === fileId)
                Messenger.showSnackBar(qsTr("Removed from downloads"));
            else
                Messenger.showSnackBar(qsTr("Could not remove the file from the downloads."));
        });
    }

    objectName: "downloadedSongsScreen"
    title: qsTr("Downloaded songs")
    iconName: "download"

    Component.onCompleted: DownloadedSongs.requestRefresh()

    Text {
        textFormat: Text.PlainText
        objectName: "downloadedSongsEmpty"
        anchors.centerIn: parent
        visible: DownloadedSongs.count === 0
        text: qsTr("No downloaded songs")
        color: Theme.bodyMediumColor
        font.pixelSize: Theme.bodyMediumSize
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        textFormat: Text.PlainText
        id: total
        objectName: "downloadedSongsTotal"
        visible: DownloadedSongs.count > 0
        y: 16
        x: Math.max(16, Math.round((root.width - 960) / 2) + 16)
        text: DownloadedSongs.count === 1 ? qsTr("1 song, %1").arg(DownloadedSongs.totalText)
                                          : qsTr("%1 songs, %2").arg(DownloadedSongs.count).arg(DownloadedSongs.totalText)
        color: Theme.bodyMediumColor
        font.pixelSize: Theme.bodyMediumSize
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ListView {
        id: list
        objectName: "downloadedSongsList"
        anchors.fill: parent
        anchors.topMargin: total.y + total.height + 8
        visible: DownloadedSongs.count > 0
        clip: true
        model: DownloadedSongs.songs
        topMargin: 8
        // Room below the last row for the mini player once a song has been started.
        bottomMargin: MusicPlayerCubit.hasSong ? Theme.miniPlayerSpace : 8
        currentIndex: -1
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: root.title

        ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Downloaded songs") }

        // A row that takes the keyboard focus becomes the current one, shown whole. Not under a
        // press, which would move the row from under the pointer before its release.
        function showFocused(row) {
            list.currentIndex = row.index;
            if (row.focusReason !== Qt.MouseFocusReason)
                ListRows.keepClearOfMargins(list, row);
        }

        function focusRow(index) {
            if (index < 0 || index >= list.count)
                return;
            list.positionViewAtIndex(index, ListView.Contain);
            const target = list.itemAtIndex(index);
            ListRows.keepClearOfMargins(list, target);
            if (target !== null)
                target.forceActiveFocus(Qt.TabFocusReason);
        }

        delegate: T.ItemDelegate {
            id: row

            required property int index
            required property var song
            required property string title
            required property string artist
            required property string album
            required property string sizeText

            // Kept by the list for reuse, out of sight.
            property bool pooled: false
            readonly property string details: [row.artist, row.album].filter(t => t.length > 0).join(" · ")
            readonly property bool nowPlaying: MusicPlayerCubit.hasMediaItem && MusicPlayerCubit.mediaId === row.song.id

            objectName: "downloadedSong" + row.index
            width: Math.min(list.width - 16, 960)
            x: Math.round((list.width - width) / 2)
            // A row the list keeps for reuse (a removed one too) is undrawn but would still be
            // shown to a screen reader; transparent meanwhile, it reads as invisible.
            opacity: row.pooled ? 0 : 1
            ListView.onPooled: row.pooled = true
            ListView.onReused: row.pooled = false
            implicitHeight: 64
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            padding: 0
            Accessible.role: Accessible.ListItem
            Accessible.name: row.title
            Accessible.description: (row.nowPlaying ? qsTr("Now playing") + ", " : "")
                                    + (row.details.length > 0 ? row.details + ", " + row.sizeText : row.sizeText)
            Accessible.onPressAction: root.play(row.song, row.index)
            onActiveFocusChanged: if (row.activeFocus) list.showFocused(row)
            onClicked: root.play(row.song, row.index)
            Keys.onReturnPressed: root.play(row.song, row.index)
            Keys.onEnterPressed: root.play(row.song, row.index)
            Keys.onDeletePressed: root.remove(row.song)
            Keys.onDownPressed: list.focusRow(row.index + 1)
            Keys.onUpPressed: list.focusRow(row.index - 1)

            background: Rectangle {
                radius: Theme.listTileRadius
                color: "transparent"

                StateLayer {
                    radius: Theme.listTileRadius
                    hovered: row.hovered && !removeButton.hovered
                    pressed: row.down
                }

                FocusRing {
                    radius: Theme.listTileRadius - 2
                    inset: 2
                    shown: row.visualFocus
                }
            }

            contentItem: RowLayout {
                spacing: 16

                LibraryLeadingIcon {
                    Layout.leftMargin: 8
                    albumId: row.song.albumId
                    isFolder: false
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        objectName: "downloadedSongTitle"
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        color: row.nowPlaying ? Theme.primary : Theme.onSurface
                        font.pixelSize: Theme.fontSizeBody
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "downloadedSongDetails"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: row.details
                        textFormat: Text.PlainText
                        color: Theme.bodySmallColor
                        font.pixelSize: Theme.bodySmallSize
                        elide: Text.ElideRight
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "downloadedSongSize"
                    text: row.sizeText
                    color: Theme.bodySmallColor
                    font.pixelSize: Theme.bodySmallSize
                }

                IconButton {
                    id: removeButton
                    objectName: "downloadedSongRemove"
                    Layout.rightMargin: 8
                    iconName: "delete"
                    iconColor: Theme.onSurfaceVariant
                    text: qsTr("Remove download")
                    onClicked: root.remove(row.song)
                }
            }
        }
    }
}
