import QtQuick

import "../../components"

// One playlist's page: for now its title only; the song list is not built yet.
AppPage {
    id: root

    readonly property string playlistId: root.entry && root.entry.params ? root.entry.params.playlistId || "" : ""

    objectName: "playlistScreen"
    title: qsTr("Playlist")
}
