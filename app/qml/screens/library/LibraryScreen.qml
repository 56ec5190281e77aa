import QtQuick

import "../../components"

// The library in normal mode and in both picker modes. Its folder tree comes with the library
// screen's own change; until then the page is empty.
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
