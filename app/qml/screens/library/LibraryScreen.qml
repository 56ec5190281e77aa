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

    readonly property var params: root.entry && root.entry.params ? root.entry.params : ({})
    readonly property string mode: root.params.mode || "normal"
    readonly property string folderId: root.params.folderId || ""
    readonly property bool isFolderPicker: root.mode === "folderPicker"
    readonly property bool isPicker: root.mode === "songPicker" || root.isFolderPicker
    // The query of this page's own location, values decoded; a key given twice keeps its last value.
    readonly property var query: root.parseQuery(root.entry && root.entry.location ? root.entry.location : "")
    readonly property bool authenticated: AuthCubit.authenticated
    readonly property int treeKind: PlaylistsCubit.kind
    // The sheet shown over this page, if any.
    property var sheet: null
    // Work that finishes later (a sheet closing) goes on only while the page exists.
    property var lifetime: ({ "alive": true })

    function parseQuery(location) {
        const out = {};
        const question = location.indexOf("?");
        if (question < 0)
            return out;
        let text = location.substring(question + 1);
        const hash = text.indexOf("#");
        if (hash >= 0)
            text = text.substring(0, hash);
        for (const pair of text.split("&")) {
            if (pair.length === 0)
                continue;
            const equals = pair.indexOf("=");
            const decode = part => decodeURIComponent(part.replace(/\+/g, " "));
            const key = decode(equals < 0 ? pair : pair.substring(0, equals));
            out[key] = equals < 0 ? "" : decode(pair.substring(equals + 1));
        }
        return out;
    }

    // The query that folder picker pages pass on to the folders pushed from them.
    function folderPickerQuery() {
        const q = root.query;
        let first = "";
        if (q.itemId !== undefined)
            first = "itemId=" + encodeURIComponent(q.itemId);
        else if (q.playlistId !== undefined)
            first = "playlistId=" + encodeURIComponent(q.playlistId);
        if (first.length === 0)
            return "";
        return "?" + first + (q.isFolder !== undefined ? "&isFolder=" + encodeURIComponent(q.isFolder) : "");
    }

    function openFolder(id) {
        const segment = encodeURIComponent(id);
        if (root.mode === "songPicker")
            Router.push("/picker/" + segment
                        + (root.query.songId !== undefined ? "?songId=" + encodeURIComponent(root.query.songId) : ""));
        else if (root.isFolderPicker)
            Router.push("/folder-picker/" + segment + root.folderPickerQuery());
        else
            Router.push("/library/" + segment);
    }

    function openPlaylist(id) {
        if (root.mode === "songPicker")
            root.onPlaylistSelected(id);
        else if (!root.isFolderPicker)
            Router.push("/library/playlist/" + encodeURIComponent(id));
    }

    // Adds the song in the background and closes every picker page at once.
    function onPlaylistSelected(playlistId) {
        PlaylistsCubit.requestAddSongToPlaylist(playlistId, root.params.songId);
        Router.popUntilName("picker_flow");
    }

    // Moves the item in the background and closes every picker page at once.
    function onFolderSelected(targetFolderId) {
        if (root.params.isFolder)
            PlaylistsCubit.requestMoveFolder(root.params.itemId, targetFolderId);
        else
            PlaylistsCubit.requestMovePlaylist(root.params.itemId, targetFolderId);
        Router.popUntilName("picker_flow");
    }

    function moveHere() {
        let target = root.folderId;
        if (target.length === 0 && PlaylistsCubit.kind === PlaylistsState.Loaded)
            target = PlaylistsCubit.folderById("").id;
        if (target && target.length > 0)
            root.onFolderSelected(target);
    }

    // The sheet lives from its opening until it has closed; the keyboard focus then comes back to
    // the page, unless the page went first.
    function showSheet(component, properties) {
        if (root.sheet !== null)
            return;
        const lifetime = root.lifetime;
        // Untyped, so that destroy (which no type declares) is looked up when called.
        const made = [component.createObject(root, properties)];
        const sheet = made[0];
        let gone = false;
        sheet.closed.connect(() => {
            // A sheet that goes with its page is destroyed already.
            if (gone || !lifetime.alive)
                return;
            gone = true;
            root.sheet = null;
            if (root.visible)
                root.forceActiveFocus();
            sheet.destroy();
        });
        root.sheet = sheet;
        sheet.open();
    }

    function longPress(id, name, isFolder) {
        if (root.isPicker)
            return;
        if (isFolder)
            root.showSheet(folderOptions, { "folderId": id, "folderName": name });
        else
            root.showSheet(playlistOptions, { "playlistId": id });
    }

    function _showCreateOptions() {
        root.showSheet(creation, { "parentFolderId": root.folderId });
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
            objectName: "libraryAddButton"
            visible: !root.isPicker
            iconName: "add"
            iconColor: Theme.onSurface
            text: qsTr("Create playlist or folder")
            onClicked: root._showCreateOptions()
        }
    ]

    Component.onCompleted: root.fetchIfNeverRequested()
    Component.onDestruction: root.lifetime.alive = false
    onTreeKindChanged: if (root.visible) root.fetchIfNeverRequested()

    LibraryFolderModel {
        id: folderModel
        folderId: root.folderId
        // Pages under others (and tabs not shown) read a new tree only when shown again.
        active: root.visible
    }

    Text {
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

    Text {
        objectName: "libraryError"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        visible: root.authenticated && root.treeKind === PlaylistsState.Error
        text: qsTr("Error: ") + PlaylistsCubit.message
        color: Theme.bodyMediumColor
        font.pixelSize: Theme.bodyMediumSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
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
            objectName: "libraryEmptyText"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Woah, such empty!")
            color: Theme.secondary
            font.pixelSize: Theme.bodyMediumSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        // Hidden, not destroyed, while the tree reloads: the rows and the position stay.
        visible: root.authenticated && root.treeKind === PlaylistsState.Loaded && folderModel.found
                 && folderModel.count > 0
        clip: true
        model: folderModel
        topMargin: 8
        // Room below the last row for the mini player once a song has been started.
        bottomMargin: MusicPlayerCubit.hasSong ? 100 : 80
        currentIndex: -1
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        Accessible.role: Accessible.List
        Accessible.name: root.title

        ScrollBar.vertical: ScrollBar {}

        // The arrows move the keyboard focus to the next or previous row, marked as for Tab.
        function focusRow(index) {
            if (index < 0 || index >= list.count)
                return;
            list.positionViewAtIndex(index, ListView.Contain);
            const target = list.itemAtIndex(index);
            if (target !== null)
                target.forceActiveFocus(Qt.TabFocusReason);
        }

        delegate: LibraryRowWidget {
            id: row

            required property int index
            required property string itemId
            required isFolder
            required name

            objectName: "libraryRow" + row.index
            width: Math.min(list.width - 16, 960)
            x: Math.round((list.width - width) / 2)
            onActiveFocusChanged: if (row.activeFocus) list.currentIndex = row.index
            Keys.onDownPressed: list.focusRow(row.index + 1)
            Keys.onUpPressed: list.focusRow(row.index - 1)
            onClicked: {
                if (row.isFolder)
                    root.openFolder(row.itemId);
                else
                    root.openPlaylist(row.itemId);
            }
            onLongPressed: root.longPress(row.itemId, row.name, row.isFolder)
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
