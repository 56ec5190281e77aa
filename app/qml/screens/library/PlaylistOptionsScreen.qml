import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The actions on one playlist, in a bottom sheet: rename, delete, share, move, download all.
BottomSheet {
    id: root

    required property string playlistId
    // The playlist's songs when the page shows them (a SongListModel); otherwise "Download All"
    // fetches them.
    property var songs: null

    function _showRenameDialog() {
        root.openDialog(renameDialogComponent);
    }

    function _showDeleteDialog() {
        root.openDialog(deleteDialogComponent);
    }

    objectName: "playlistOptionsSheet"
    title: qsTr("Playlist options")

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        SheetItem {
            objectName: "renamePlaylistItem"
            Layout.fillWidth: true
            iconName: "edit"
            text: qsTr("Rename Playlist")
            focus: true
            onClicked: root._showRenameDialog()
        }
        SheetItem {
            objectName: "deletePlaylistItem"
            Layout.fillWidth: true
            iconName: "delete"
            text: qsTr("Delete Playlist")
            onClicked: root._showDeleteDialog()
        }
        SheetItem {
            objectName: "sharePlaylistItem"
            Layout.fillWidth: true
            iconName: "share"
            text: qsTr("Share Playlist")
        }
        SheetItem {
            objectName: "movePlaylistItem"
            Layout.fillWidth: true
            iconName: "file_move_outline"
            text: qsTr("Move Playlist")
            onClicked: {
                const id = root.playlistId;
                root.close();
                Router.push(Router.link(["folder-picker"], { "itemId": id }));
            }
        }
        SheetItem {
            objectName: "downloadAllItem"
            Layout.fillWidth: true
            iconName: "download"
            text: qsTr("Download All")
            // Only the download queue can take a whole playlist.
            onClicked: {
                if (!SettingsCubit.downloadQueueEnabled)
                    return;
                DownloadCubit.requestQueueAll(root.playlistId, root.songs);
                root.close();
            }
        }
    }

    Component {
        id: renameDialogComponent

        RenameDialog {
            id: renameDialog
            objectName: "renamePlaylistDialog"
            title: qsTr("Rename Playlist")
            hint: qsTr("Playlist name")
            initialText: ""
            onRenameRequested: name => {
                // A blank name keeps the dialog open.
                if (name.length === 0)
                    return;
                PlaylistsCubit.requestRenamePlaylist(root.playlistId, name, root, root.closeAfterChange(renameDialog));
            }
        }
    }

    Component {
        id: deleteDialogComponent

        ConfirmDialog {
            id: deleteDialog
            objectName: "deletePlaylistDialog"
            title: qsTr("Delete Playlist")
            message: qsTr("Are you sure you want to delete this playlist? This action cannot be undone.")
            confirmText: qsTr("Delete")
            onConfirmed: PlaylistsCubit.requestDeletePlaylist(root.playlistId, root, root.closeAfterChange(deleteDialog))
        }
    }
}
