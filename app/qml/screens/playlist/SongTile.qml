pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvelle

// One song of a playlist page: its cover, title and artist, and whether its file is on disk. A tap
// downloads the file, and once it is there plays it; a long press (press-and-hold, a right click,
// the Menu key or Shift+F10) asks for the song's actions. Only the first file of a song is used.
// With the download queue on, a tap on a song on disk always plays it, one on a song not on disk
// queues its download, and the tile follows its file's place in the queue.
T.ItemDelegate {
    id: root

    // A Song value.
    required property var song

    readonly property bool hasFiles: root.song.songFiles.length > 0
    readonly property var file: root.hasFiles ? root.song.songFiles[0] : null
    readonly property string fileId: root.hasFiles ? root.file.id : ""
    // The tile's row in its list's model; a tap with "Continue with the next song" on makes that
    // list the queue.
    property int listRow: -1
    readonly property bool nowPlaying: MusicPlayerCubit.hasMediaItem && MusicPlayerCubit.mediaId === root.song.id
    // The playlist the tile is shown in, told to the queue with the song.
    property string playlistId
    // Whether the file was on disk at the last check; only a check changes it.
    property bool _isDownloaded: false
    // Kept by the list for reuse, out of sight.
    property bool _pooled: false
    readonly property bool queueEnabled: SettingsCubit.downloadQueueEnabled
    // The queue's item of this tile's file: null unless it waits, runs or failed.
    // The revision is read so that the binding follows the queue's comings and goings.
    readonly property DownloadItem queueItem: root.queueEnabled && root.hasFiles && DownloadCubit.revision >= 0
                                              ? DownloadCubit.item(root.fileId) : null
    readonly property bool queued: root.queueItem !== null && root.queueItem.status === DownloadItem.Queued
    readonly property bool failed: root.queueItem !== null && root.queueItem.status === DownloadItem.Failed
    readonly property bool downloading: root.hasFiles && (root.queueEnabled
                                        ? root.queueItem !== null && root.queueItem.status === DownloadItem.Running
                                        : DownloadCubit.kind === DownloadState.Loading
                                          && DownloadCubit.fileId === root.fileId)
    // Shapes escape a list's clip on the software renderer (they would be drawn over the bars
    // around the list), so the indicator is shown only while it lies wholly inside the list.
    readonly property bool indicatorInView: {
        const view = root.ListView.view;
        if (!view)
            return true;
        const top = root.y + (root.height - indicator.height) / 2 - view.contentY;
        return top >= 0 && top + indicator.height <= view.height;
    }

    // The name of the sheet a long press opens, offered to screen readers as an action of the row.
    readonly property string optionsName: qsTr("Song options")

    signal longPressed

    function _checkDownloadStatus() {
        if (!root.hasFiles)
            return;
        root._isDownloaded = MusicPlayerCubit.isFileAvailableLocally(root.file);
    }

    function tap() {
        if (!root.hasFiles) {
            Messenger.showSnackBar(qsTr("No available file to play."));
            return;
        }
        // Without the server only what is on disk plays.
        if (OfflineLibrary.shownOffline && !root._isDownloaded) {
            Messenger.showSnackBar(qsTr("Not downloaded"));
            return;
        }
        if (root.queueEnabled) {
            if (root._isDownloaded)
                root._play();
            else if (root.queueItem === null || root.failed)
                DownloadCubit.requestQueue(root.song, root.playlistId);
            return;
        }
        // One download at a time, whichever song it is for.
        if (DownloadCubit.kind === DownloadState.Loading)
            return;
        if (root._isDownloaded)
            root._play();
        else
            DownloadCubit.requestDownload(root.file);
    }

    function _play() {
        if (root.listRow >= 0 && root.ListView.view)
            MusicPlayerCubit.requestPlayFromList(root.ListView.view.model, root.listRow, root.song);
        else
            MusicPlayerCubit.requestPlaySong(root.song, root.fileId);
    }

    implicitHeight: 64
    implicitWidth: content.implicitWidth
    // Songs that cannot play while offline are dimmed. A tile the list keeps for reuse (a removed
    // song's too) is undrawn but would still be shown to a screen reader; transparent meanwhile, it
    // reads as invisible.
    opacity: root._pooled ? 0 : OfflineLibrary.shownOffline && root.hasFiles && !root._isDownloaded ? 0.38 : 1
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    Accessible.role: Accessible.ListItem
    Accessible.name: root.song.title
    Accessible.description: (root.nowPlaying ? qsTr("Now playing") + ", " : "")
                            + (root.failed ? failedText.text
                               : root.song.artist.length > 0 ? root.song.artist + ", " + indicator.Accessible.name
                                                             : indicator.Accessible.name)
    Accessible.onPressAction: root.tap()

    Component.onCompleted: root._checkDownloadStatus()
    // A list keeps tiles that scroll out for the rows that scroll in: taken up again, a tile is for
    // another song and looks at the disk afresh.
    ListView.onPooled: root._pooled = true
    ListView.onReused: {
        root._pooled = false;
        root._isDownloaded = false;
        root._checkDownloadStatus();
    }
    onClicked: root.tap()
    onPressAndHold: root.longPressed()
    Keys.onReturnPressed: root.tap()
    Keys.onEnterPressed: root.tap()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true;
            root.longPressed();
        }
    }

    // A finished download or a deletion of this tile's file: look at the disk again. Events of
    // other files are not this tile's business.
    Connections {
        target: DownloadCubit
        function onStateChanged() {
            if (!root.hasFiles || DownloadCubit.fileId !== root.fileId)
                return;
            if (DownloadCubit.kind === DownloadState.Loaded || DownloadCubit.kind === DownloadState.Deleted)
                root._checkDownloadStatus();
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: root.longPressed()
    }

    background: Rectangle {
        radius: Theme.listTileRadius
        color: "transparent"

        StateLayer {
            radius: Theme.listTileRadius
            hovered: root.hovered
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

        LibraryLeadingIcon {
            objectName: "songTileCover"
            Layout.leftMargin: 8
            albumId: root.song.albumId
            isFolder: false
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                textFormat: Text.PlainText
                objectName: "songTileTitle"
                Layout.fillWidth: true
                text: root.song.title
                color: root.nowPlaying ? Theme.primary : Theme.onSurface
                font.pixelSize: Theme.fontSizeBody
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }

            Text {
                textFormat: Text.PlainText
                objectName: "songTileArtist"
                Layout.fillWidth: true
                visible: text.length > 0 && !root.failed
                text: root.song.artist
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                elide: Text.ElideRight
            }

            Text {
                id: failedText
                objectName: "songTileFailed"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: root.failed
                text: qsTr("Download failed — tap to retry")
                color: Theme.error
                font.pixelSize: Theme.bodySmallSize
                elide: Text.ElideRight
            }
        }

        DownloadIndicator {
            id: indicator
            objectName: "songTileIndicator"
            Layout.rightMargin: 16
            visible: root.indicatorInView
            downloading: root.downloading
            progress: !root.downloading ? undefined
                      : root.queueItem !== null ? root.queueItem.progress : DownloadCubit.progress
            queued: root.queued
            failed: root.failed
            downloaded: root._isDownloaded
        }
    }
}
