import QtQuick

import "../../components"

// One playlist's songs. The contents come with the playlist screen's own change; until then the
// page is empty.
AppPage {
    id: root

    readonly property string playlistId: root.entry && root.entry.params ? root.entry.params.playlistId || "" : ""

    objectName: "playlistScreen"
    title: qsTr("Playlist")
}
