import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// Creates a playlist or a folder in `parentFolderId` ("" for the root), in a bottom sheet: first
// the choice, then the name. The sheet closes as soon as the creation is sent.
BottomSheet {
    id: root

    property string parentFolderId
    property bool _showForm: false
    property bool _isPlaylist: true

    function choose(isPlaylist) {
        root._isPlaylist = isPlaylist;
        root._showForm = true;
        nameField.text = "";
        nameField.forceActiveFocus();
    }

    function create() {
        const name = nameField.text.trim();
        if (name.length === 0)
            return;
        const parent = root.parentFolderId.length > 0 ? root.parentFolderId : null;
        if (root._isPlaylist)
            PlaylistsCubit.requestCreatePlaylist(name, parent);
        else
            PlaylistsCubit.requestCreateFolder(name, parent);
        root.close();
    }

    objectName: "creationSheet"
    title: root._showForm ? (root._isPlaylist ? qsTr("New Playlist") : qsTr("New Folder")) : qsTr("Create")

    // One item, so the sheet takes its height.
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        ColumnLayout {
            objectName: "creationChoices"
            Layout.fillWidth: true
            visible: !root._showForm
            spacing: 0

            SheetItem {
                objectName: "newPlaylistItem"
                Layout.fillWidth: true
                iconName: "music_note"
                text: qsTr("New Playlist")
                focus: !root._showForm
                onClicked: root.choose(true)
            }
            SheetItem {
                objectName: "newFolderItem"
                Layout.fillWidth: true
                iconName: "folder"
                text: qsTr("New Folder")
                onClicked: root.choose(false)
            }
        }

        ColumnLayout {
            objectName: "creationForm"
            Layout.fillWidth: true
            Layout.margins: 8
            visible: root._showForm
            spacing: 16

            Text {
                textFormat: Text.PlainText
                objectName: "creationHeading"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: root._isPlaylist ? qsTr("New Playlist") : qsTr("New Folder")
                color: Theme.onSurface
                font.pixelSize: 20
                font.bold: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            AppTextField {
                id: nameField
                objectName: "creationNameField"
                Layout.fillWidth: true
                hint: qsTr("Name")
                onAccepted: root.create()
            }

            FilledButton {
                objectName: "creationCreate"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Create")
                onClicked: root.create()
            }
        }
    }
}
