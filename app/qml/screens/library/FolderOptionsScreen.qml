import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The actions on one folder, in a bottom sheet: rename, move, delete. `folderName` is the name the
// folder had when its row was long-pressed.
BottomSheet {
    id: root

    required property string folderId
    required property string folderName

    function _showRenameDialog() {
        root.openDialog(renameDialogComponent);
    }

    function _showMoveFolderDialog() {
        const id = root.folderId;
        root.close();
        Router.push(Router.link(["folder-picker"], { "itemId": id, "isFolder": true }));
    }

    function _showDeleteDialog() {
        root.openDialog(deleteDialogComponent);
    }

    objectName: "folderOptionsSheet"
    title: qsTr("Folder options")

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        SheetItem {
            objectName: "renameFolderItem"
            Layout.fillWidth: true
            iconName: "edit"
            text: qsTr("Rename Folder")
            focus: true
            onClicked: root._showRenameDialog()
        }
        SheetItem {
            objectName: "moveFolderItem"
            Layout.fillWidth: true
            iconName: "file_move"
            text: qsTr("Move to Folder")
            onClicked: root._showMoveFolderDialog()
        }
        SheetItem {
            objectName: "deleteFolderItem"
            Layout.fillWidth: true
            iconName: "delete"
            text: qsTr("Delete Folder")
            onClicked: root._showDeleteDialog()
        }
    }

    Component {
        id: renameDialogComponent

        RenameDialog {
            id: renameDialog
            objectName: "renameFolderDialog"
            title: qsTr("Rename Folder")
            hint: qsTr("Folder name")
            initialText: root.folderName
            onRenameRequested: name => {
                // Nothing to change: the dialog just closes.
                if (name.length === 0 || name === root.folderName) {
                    renameDialog.close();
                    return;
                }
                PlaylistsCubit.requestRenameFolder(root.folderId, name, root, root.closeAfterChange(renameDialog));
            }
        }
    }

    Component {
        id: deleteDialogComponent

        ConfirmDialog {
            id: deleteDialog
            objectName: "deleteFolderDialog"
            title: qsTr("Delete Folder")
            message: qsTr("Are you sure you want to delete \"%1\"? This will also delete all playlists and folders inside it. This action cannot be undone.").arg(root.folderName)
            confirmText: qsTr("Delete")
            onConfirmed: PlaylistsCubit.requestDeleteFolder(root.folderId, root, root.closeAfterChange(deleteDialog))
        }
    }
}
