import QtQuick

import "../../components"

// The library page in normal mode and in both picker modes: for now its title only; the folder
// tree is not built yet.
AppPage {
    id: root

    readonly property var params: root.entry && root.entry.params ? root.entry.params : ({})
    readonly property string mode: params.mode || "normal"
    readonly property string folderId: params.folderId || ""

    objectName: "libraryScreen"
    title: mode === "folderPicker" ? qsTr("Select Folder")
         : mode === "songPicker" ? qsTr("Select Playlist")
         : folderId.length > 0 ? qsTr("Folder") : qsTr("Library")
}
