import QtQuick
import QtQuick.Layouts
import Orvelle

// The actions on one song of a playlist, in a bottom sheet: remove it from the playlist, and,
// when its file is on disk, remove it from the downloads; while it waits or runs in the download
// queue, cancel its download; with "Continue with the next song" on, put it next or last in the
// play queue.
BottomSheet {
    id: root

    required property string playlistId
    // A Song value.
    required property var song
    required property bool isDownloaded
    // The queue's item of the song's file, if any.
    property DownloadItem downloadItem: null
    readonly property bool cancellable: root.downloadItem !== null && root.downloadItem.status !== DownloadItem.Failed
    // The tile the sheet was opened from; the deletion's snack bar is shown only while it exists.
    property Item tile: null
    // The removal is on its way: the actions wait with it.
    property bool busy: false

    readonly property bool hasFiles: root.song.songFiles.length > 0

    function removeFromPlaylist() {
        root.busy = true;
        PlaylistsCubit.requestRemoveSongFromPlaylist(root.playlistId, root.song.id, root, () => {
            root.busy = false;
            if (root.visible)
                root.close();
        });
    }

    function cancelDownload() {
        const fileId = root.downloadItem.fileId;
        root.close();
        DownloadCubit.requestCancel(fileId);
    }

    function removeFromDownloads() {
        const file = root.song.songFiles[0];
        const fileId = file.id;
        root.close();
        DownloadCubit.requestRemoveSong(root.song, root.playlistId, root.tile, () => {
            // The outcome is the state the deletion ended in.
            if (DownloadCubit.kind === DownloadState.Deleted && DownloadCubit.fileId === fileId)
                Messenger.showSnackBar(qsTr("Removed from downloads"));
            else
                Messenger.showSnackBar(qsTr("Could not remove the file from the downloads."));
        });
    }

    objectName: "songTileSheet"
    title: root.song.title
    // The keyboard starts at the first action, so Enter or Space takes it and Tab walks on.
    onOpened: removeFromPlaylistItem.forceActiveFocus()

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        SheetItem {
            id: removeFromPlaylistItem
            objectName: "removeFromPlaylistItem"
            Layout.fillWidth: true
            iconName: "remove_circle_outline"
            text: qsTr("Remove from Playlist")
            enabled: !root.busy
            focus: true
            onClicked: root.removeFromPlaylist()
        }
        SheetItem {
            objectName: "playNextItem"
            Layout.fillWidth: true
            visible: SettingsCubit.continuousPlayEnabled && root.hasFiles
            iconName: "queue_play_next"
            text: qsTr("Play Next")
            onClicked: {
                MusicPlayerCubit.requestPlayNext(root.song);
                root.close();
            }
        }
        SheetItem {
            objectName: "addToQueueItem"
            Layout.fillWidth: true
            visible: SettingsCubit.continuousPlayEnabled && root.hasFiles
            iconName: "playlist_add"
            text: qsTr("Add to Queue")
            onClicked: {
                MusicPlayerCubit.requestAddToQueue(root.song);
                root.close();
            }
        }
        SheetItem {
            objectName: "removeFromDownloadsItem"
            Layout.fillWidth: true
            visible: root.isDownloaded && root.hasFiles
            iconName: "delete"
            text: qsTr("Remove from Downloads")
            enabled: !root.busy
            onClicked: root.removeFromDownloads()
        }
        SheetItem {
            objectName: "cancelDownloadItem"
            Layout.fillWidth: true
            visible: root.cancellable
            iconName: "close"
            text: qsTr("Cancel Download")
            enabled: !root.busy
            onClicked: root.cancelDownload()
        }
    }
}
