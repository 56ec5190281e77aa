pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// One folder of the library tree, folders first: the Library tab and its folder pages, and the
// pages of the two pickers (a playlist to add a song to, a folder to move an item into). Keeps no
// state of its own: everything follows the login, the library tree and the player.
AppPage {
    id: root

    // "" for the root folder.
    required property string folderId
    // "normal", "songPicker" or "folderPicker".
    required property string mode
    // The song the song picker adds; "" in the other modes.
    required property string songId
    // The playlist or folder the folder picker moves, and which of the two it is.
    required property string itemId
    required property bool isFolder
    readonly property bool isFolderPicker: root.mode === "folderPicker"
    readonly property bool isPicker: root.mode === "songPicker" || root.isFolderPicker
    readonly property bool authenticated: AuthCubit.authenticated
    readonly property int treeKind: PlaylistsCubit.kind
    // The row of the downloaded songs heads the library's root once a song is on disk.
    readonly property bool showsDownloads: root.mode === "normal" && root.folderId.length === 0
                                           && DownloadedSongs.count > 0

    function openFolder(id) {
        if (root.mode === "songPicker")
            Router.push(Router.link(["picker", id], { "songId": root.songId }));
        else if (root.isFolderPicker)
            Router.push(Router.link(["folder-picker", id],
                                    { "itemId": root.itemId, "isFolder": root.isFolder ? true : undefined }));
        else
            Router.push(Router.link(["library", id]));
    }

    function openPlaylist(id, name) {
        if (root.mode === "songPicker")
            root.onPlaylistSelected(id, name);
        else if (!root.isFolderPicker)
            Router.push(Router.link(["library", "playlist", id]));
    }

    // Adds the song in the background and closes every picker page at once.
    function onPlaylistSelected(playlistId, playlistName) {
        // A failure is told by the library's change report; a success by the playlist's name. The
        // picker pages are gone by then: the answer is the messenger's, which touches none of them.
        PlaylistsCubit.requestAddSongToPlaylist(playlistId, root.songId, Messenger, reason => {
            if (reason === null)
                Messenger.showSnackBar(qsTr("Added to %1").arg(playlistName));
        });
        Router.popUntilName(Router.pickerFlow);
    }

    // Moves the item in the background and closes every picker page at once.
    function onFolderSelected(targetFolderId) {
        if (root.isFolder)
            PlaylistsCubit.requestMoveFolder(root.itemId, targetFolderId);
        else
            PlaylistsCubit.requestMovePlaylist(root.itemId, targetFolderId);
        Router.popUntilName(Router.pickerFlow);
    }

    function moveHere() {
        let target = root.folderId;
        if (target.length === 0 && PlaylistsCubit.kind === PlaylistsState.Loaded)
            target = PlaylistsCubit.folderById("").id;
        if (target && target.length > 0)
            root.onFolderSelected(target);
    }

    // `from` is the row pressed, which gets the keyboard focus back when the sheet has closed.
    function longPress(id, name, isFolder, from) {
        if (root.isPicker)
            return;
        if (isFolder)
            sheets.open(folderOptions, { "folderId": id, "folderName": name }, from);
        else
            sheets.open(playlistOptions, { "playlistId": id }, from);
    }

    function _showCreateOptions(from) {
        sheets.open(creation, { "parentFolderId": root.folderId }, from);
    }

    function fetchIfNeverRequested() {
        if (PlaylistsCubit.kind === PlaylistsState.Initial)
            PlaylistsCubit.requestFetchPlaylists();
    }

    objectName: "libraryScreen"
    title: root.isPicker ? (root.isFolderPicker ? qsTr("Select Folder") : qsTr("Select Playlist"))
                         : (root.folderId.length > 0 ? qsTr("Folder") : qsTr("Library"))
    appBar.imageSource: root.isPicker ? "" : "qrc:/Orvelle/assets/logo-mono.png"
    actions: [
        IconButton {
            id: addButton
            objectName: "libraryAddButton"
            visible: !root.isPicker
            iconName: "add"
            iconColor: Theme.onSurface
            text: qsTr("Create playlist or folder")
            onClicked: root._showCreateOptions(addButton)
        }
    ]

    Component.onCompleted: root.fetchIfNeverRequested()
    onTreeKindChanged: if (root.visible) root.fetchIfNeverRequested()

    // The sheets over this page; the keyboard focus comes back to the page once one has closed.
    SheetHost {
        id: sheets
        focusTarget: root
    }

    LibraryFolderModel {
        id: folderModel
        folderId: root.folderId
        excludedFolderId: root.isFolderPicker && root.isFolder ? root.itemId : ""
        // Pages under others (and tabs not shown) read a new tree only when shown again.
        active: root.visible
    }

    Text {
        textFormat: Text.PlainText
        objectName: "libraryNotLoggedIn"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        visible: !root.authenticated
        text: qsTr("Please log in to view your library.")
        color: Theme.bodyMediumColor
        font.pixelSize: Theme.bodyMediumSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    BusyIndicator {
        objectName: "libraryLoading"
        anchors.centerIn: parent
        visible: root.authenticated && (root.treeKind === PlaylistsState.Initial
                                        || root.treeKind === PlaylistsState.Loading)
        running: visible
        Accessible.name: qsTr("Loading")
    }

    ErrorMessage {
        objectName: "libraryError"
        anchors.fill: parent
        visible: root.authenticated && root.treeKind === PlaylistsState.Error
        message: root.treeKind === PlaylistsState.Error ? qsTr("Error: ") + PlaylistsCubit.message : ""
        failure: PlaylistsCubit.failure
        onRetryClicked: PlaylistsCubit.requestFetchPlaylists()
    }

    Text {
        textFormat: Text.PlainText
        objectName: "libraryFolderNotFound"
        anchors.centerIn: parent
        visible: root.authenticated && root.treeKind === PlaylistsState.Loaded && !folderModel.found
        text: qsTr("Folder not found")
        color: Theme.bodyMediumColor
        font.pixelSize: Theme.bodyMediumSize
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ColumnLayout {
        objectName: "libraryEmpty"
        anchors.centerIn: parent
        visible: root.authenticated && root.treeKind === PlaylistsState.Loaded && folderModel.found
                 && folderModel.count === 0
        spacing: 8

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "folder_open"
            size: 24
            color: Theme.secondary
        }

        Text {
            textFormat: Text.PlainText
            objectName: "libraryEmptyText"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Woah, such empty!")
            color: Theme.secondary
            font.pixelSize: Theme.bodyMediumSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    OfflineBanner {
        id: offlineBanner
        objectName: "libraryOfflineBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: implicitHeight
    }

    LibraryRowWidget {
        id: downloadsRow
        objectName: "downloadedSongsRow"
        visible: root.showsDownloads
        y: offlineBanner.height + 8
        width: Math.min(root.width - 16, 960)
        x: Math.round((root.width - width) / 2)
        name: qsTr("Downloaded songs")
        Accessible.description: DownloadedSongs.count === 1 ? qsTr("1 song on this computer")
                                                            : qsTr("%1 songs on this computer").arg(DownloadedSongs.count)
        Keys.onDownPressed: list.focusRow(0)
        onClicked: Router.push(Router.link(["downloaded"]))
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        anchors.topMargin: downloadsRow.visible ? downloadsRow.y + downloadsRow.height : offlineBanner.height
        // Hidden, not destroyed, while the tree reloads: the rows and the position stay.
        visible: root.authenticated && root.treeKind === PlaylistsState.Loaded && folderModel.found
                 && folderModel.count > 0
        clip: true
        model: folderModel
        topMargin: 8
        // Room below the last row for the mini player once a song has been started.
        bottomMargin: MusicPlayerCubit.hasSong ? Theme.miniPlayerSpace : 80
        currentIndex: -1
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: root.title

        ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Library") }

        // A row that takes the keyboard focus becomes the current one, shown whole. Not under a
        // press, which would move the row from under the pointer before its release.
        function showFocused(row) {
            list.currentIndex = row.index;
            if (row.focusReason !== Qt.MouseFocusReason)
                ListRows.keepClearOfMargins(list, row);
        }

        // The arrows move the keyboard focus to the next or previous row, marked as for Tab.
        function focusRow(index) {
            if (index < 0 || index >= list.count)
                return;
            list.positionViewAtIndex(index, ListView.Contain);
            const target = list.itemAtIndex(index);
            ListRows.keepClearOfMargins(list, target);
            if (target !== null)
                target.forceActiveFocus(Qt.TabFocusReason);
        }

        delegate: LibraryRowWidget {
            id: row

            required property int index
            required property string itemId
            required isFolder
            required name
            // Kept by the list for reuse, out of sight.
            property bool pooled: false

            objectName: "libraryRow" + row.index
            optionsName: root.isPicker ? "" : row.isFolder ? qsTr("Folder options") : qsTr("Playlist options")
            width: Math.min(list.width - 16, 960)
            x: Math.round((list.width - width) / 2)
            // A row the list keeps for reuse (a removed one too) is undrawn but would still be
            // shown to a screen reader; transparent meanwhile, it reads as invisible.
            opacity: row.pooled ? 0 : 1
            ListView.onPooled: row.pooled = true
            ListView.onReused: row.pooled = false
            onActiveFocusChanged: if (row.activeFocus) list.showFocused(row)
            Keys.onDownPressed: list.focusRow(row.index + 1)
            Keys.onUpPressed: {
                if (row.index === 0 && downloadsRow.visible)
                    downloadsRow.forceActiveFocus(Qt.TabFocusReason);
                else
                    list.focusRow(row.index - 1);
            }
            onClicked: {
                if (row.isFolder)
                    root.openFolder(row.itemId);
                else
                    root.openPlaylist(row.itemId, row.name);
            }
            onLongPressed: root.longPress(row.itemId, row.name, row.isFolder, row)
        }
    }

    AbstractButton {
        id: moveHere
        objectName: "moveHereButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: root.isFolderPicker
        implicitHeight: 56
        implicitWidth: moveHereContent.implicitWidth + 40
        text: qsTr("Move Here")
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: moveHere.text
        Accessible.onPressAction: moveHere.clicked()
        Keys.onReturnPressed: moveHere.clicked()
        Keys.onEnterPressed: moveHere.clicked()
        onClicked: root.moveHere()

        background: Rectangle {
            radius: 16
            color: Theme.primary

            StateLayer {
                radius: parent.radius
                color: Theme.onPrimary
                hovered: moveHere.hovered
                pressed: moveHere.down
            }

            FocusRing {
                radius: parent.radius + 3
                inset: -3
                border.color: Theme.onSurface
                shown: moveHere.visualFocus
            }
        }

        contentItem: Item {
            RowLayout {
                id: moveHereContent
                anchors.centerIn: parent
                spacing: 12

                AppIcon {
                    name: "check"
                    color: Theme.onPrimary
                }

                Text {
                    textFormat: Text.PlainText
                    text: moveHere.text
                    color: Theme.onPrimary
                    font.pixelSize: Theme.fontSizeBody
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    Component {
        id: playlistOptions
        PlaylistOptionsScreen {}
    }

    Component {
        id: folderOptions
        FolderOptionsScreen {}
    }

    Component {
        id: creation
        PlaylistAndFolderCreationScreen {}
    }
}
