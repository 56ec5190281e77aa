import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// One playlist's page: a header with the playlist's name and its options, then one tile per song
// in the server's order. The page owns the holder of the playlist's contents and fetches them
// again after every change of the library tree, so it follows renames, removals and additions.
AppPage {
    id: root

    required property string playlistId
    // Made with the page, closed with it.
    property PlaylistCubit cubit: null
    readonly property int kind: root.cubit ? root.cubit.kind : PlaylistState.Initial
    // The loaded playlist's name, kept while the playlist loads again (the rows are the holder's
    // song list, kept in the same way), so a reload leaves the list as it stood.
    property string playlistName

    function readState() {
        if (root.cubit.kind === PlaylistState.Loaded)
            root.playlistName = root.cubit.playlist.name;
        else if (root.cubit.kind === PlaylistState.Error)
            root.playlistName = "";
    }

    function _showPlaylistOptions() {
        // Opened from the header's options button, which gets the keyboard focus back afterwards.
        sheets.open(playlistOptions, { "playlistId": root.playlistId, "songs": root.cubit.songs },
                    root.Window.activeFocusItem);
    }

    function _showSongActions(tile) {
        sheets.open(songActions, {
            "playlistId": root.cubit.playlistId,
            "song": tile.song,
            "isDownloaded": tile._isDownloaded,
            "downloadItem": tile.queueItem,
            "tile": tile
        }, tile);
    }

    objectName: "playlistScreen"
    title: qsTr("Playlist")
    iconName: "playlist_play"

    Component.onCompleted: {
        root.cubit = PlaylistRepository.createCubit(root.playlistId, root);
        root.cubit.requestFetchPlaylistContents(root.playlistId);
    }
    Component.onDestruction: {
        if (root.cubit !== null)
            root.cubit.close();
    }

    // The sheets over this page; the keyboard focus goes back to the tile a sheet came from while
    // that is still shown, else to the page.
    SheetHost {
        id: sheets
        focusTarget: root
    }

    Connections {
        target: root.cubit
        function onStateChanged() {
            root.readState();
        }
    }

    // A finished download of one of this page's songs is recorded with its song and this playlist,
    // so the downloaded songs list it as the server named it.
    Connections {
        target: DownloadCubit
        function onStateChanged() {
            if (DownloadCubit.kind !== DownloadState.Loaded || root.cubit === null
                    || root.cubit.kind !== PlaylistState.Loaded)
                return;
            const songs = root.cubit.playlist.songs;
            for (let i = 0; i < songs.length; ++i) {
                const files = songs[i].songFiles;
                if (files.length > 0 && files[0].id === DownloadCubit.fileId) {
                    DownloadedSongs.requestRecord(songs[i], root.playlistId);
                    return;
                }
            }
        }
    }

    // Every new library tree may have changed this playlist: its name, its songs, its existence.
    Connections {
        target: PlaylistsCubit
        function onStateChanged() {
            if (PlaylistsCubit.kind === PlaylistsState.Loaded && root.cubit !== null)
                root.cubit.requestFetchPlaylistContents(root.playlistId);
        }
    }

    BusyIndicator {
        objectName: "playlistLoading"
        anchors.centerIn: parent
        visible: root.kind === PlaylistState.Initial || root.kind === PlaylistState.Loading
        running: visible
        Accessible.name: qsTr("Loading")
    }

    ErrorMessage {
        objectName: "playlistError"
        anchors.fill: parent
        visible: root.kind === PlaylistState.Error
        message: root.cubit !== null ? root.cubit.message : ""
        failure: root.cubit !== null ? root.cubit.failure : Failure.Other
        onRetryClicked: if (root.cubit !== null) root.cubit.requestFetchPlaylistContents(root.playlistId)
    }

    OfflineBanner {
        id: offlineBanner
        objectName: "playlistOfflineBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: implicitHeight
    }

    ListView {
        id: list
        objectName: "playlistList"
        anchors.fill: parent
        anchors.topMargin: offlineBanner.height
        visible: root.kind === PlaylistState.Loaded
        clip: true
        model: root.cubit !== null ? root.cubit.songs : null
        topMargin: 8
        // Room below the last row for the mini player once a song has been started.
        bottomMargin: MusicPlayerCubit.hasSong ? Theme.miniPlayerSpace : 8
        currentIndex: -1
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: root.playlistName

        ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Songs") }

        // A row that takes the keyboard focus becomes the current one, shown whole. Not under a
        // press, which would move the row from under the pointer before its release.
        function showFocused(row) {
            list.currentIndex = row.index;
            if (row.focusReason !== Qt.MouseFocusReason)
                ListRows.keepClearOfMargins(list, row);
        }

        // The arrows move the keyboard focus to the next or previous tile, marked as for Tab.
        function focusRow(index) {
            if (index < 0 || index >= list.count)
                return;
            list.positionViewAtIndex(index, ListView.Contain);
            const target = list.itemAtIndex(index);
            ListRows.keepClearOfMargins(list, target);
            if (target !== null)
                target.forceActiveFocus(Qt.TabFocusReason);
        }

        header: headerComponent

        delegate: SongTile {
            id: tile

            required property int index

            objectName: "songTile" + tile.index
            listRow: tile.index
            playlistId: root.playlistId
            width: Math.min(list.width - 16, 960)
            x: Math.round((list.width - width) / 2)
            onActiveFocusChanged: if (tile.activeFocus) list.showFocused(tile)
            Keys.onDownPressed: list.focusRow(tile.index + 1)
            Keys.onUpPressed: list.focusRow(tile.index - 1)
            onLongPressed: root._showSongActions(tile)
        }
    }

    // Not bound to this file's scope: the list makes its header in a context of its own.
    Component {
        id: headerComponent
        PlaylistHeader {
            // The list's content item, as wide as the list.
            width: parent ? parent.width : 0
            name: root.playlistName
            playlistId: root.playlistId
            onOptionsRequested: root._showPlaylistOptions()
        }
    }

    Component {
        id: playlistOptions
        PlaylistOptionsScreen {}
    }

    Component {
        id: songActions
        SongTileSheet {}
    }
}
