pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Orvelle

// The search tab: a field whose every change goes whole to the application's search, and the
// found songs below it. The results belong to SearchCubit, so they are the same whenever the tab
// is shown again; the field's text lives as long as the page.
AppPage {
    id: root

    readonly property int branch: Router.tabs.findIndex(tab => tab.location === "/search")
    // Shown to the user: its tab selected, no page above it in its stack or over the window.
    readonly property bool shown: Router.currentBranch === root.branch
                                  && root.StackView.status === StackView.Active
                                  && Router.windowPages.length === 0
    readonly property int kind: SearchCubit.kind
    readonly property SongListModel results: SearchCubit.results

    // Starts the song picker flow; the picked playlist gets the song and the flow closes again.
    function onSongTap(songId) {
        Router.push(Router.link(["picker"], { "songId": songId }));
    }

    function focusField() {
        field.forceActiveFocus();
    }

    objectName: "searchScreen"
    title: qsTr("Search")
    iconName: "search"

    onShownChanged: if (root.shown) root.focusField()

    // The tab shell's Find key lands here: the field, its old text selected so typing replaces it.
    function find() {
        root.focusField();
        field.selectAll();
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        AppTextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.maximumWidth: 840
            Layout.alignment: Qt.AlignHCenter
            hint: qsTr("Search songs, artists...")
            rightPadding: clearButton.visible ? clearButton.width + 16 : 16
            // Passed as typed: the state holder decides what a text means.
            onTextChanged: SearchCubit.onSearchChanged(field.text)
            Keys.onEscapePressed: event => {
                if (field.text.length > 0)
                    field.clear();
                else
                    event.accepted = false;
            }

            // An empty text is the state holder's start: no results.
            IconButton {
                id: clearButton
                objectName: "searchClearButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text.length > 0
                iconName: "close"
                iconColor: Theme.onSurfaceVariant
                text: qsTr("Clear search")
                onClicked: {
                    field.clear();
                    field.forceActiveFocus();
                }
            }
        }

        Text {
            objectName: "searchOfflineNote"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.maximumWidth: 840
            Layout.alignment: Qt.AlignHCenter
            visible: SearchCubit.offline
            text: qsTr("Searching your offline library")
            color: Theme.bodySmallColor
            font.pixelSize: Theme.bodySmallSize
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            id: resultArea
            objectName: "searchResultArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 840
            Layout.alignment: Qt.AlignHCenter

            // What the mini player covers of the area while it shows, beyond the page's margin.
            readonly property real playerSpace: MusicPlayerCubit.hasSong ? Theme.miniPlayerSpace - column.anchors.margins : 0

            BusyIndicator {
                objectName: "searchLoading"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -resultArea.playerSpace / 2
                visible: root.kind === SearchState.Loading
                running: visible
                Accessible.name: qsTr("Searching")
            }

            ErrorMessage {
                objectName: "searchError"
                anchors.fill: parent
                anchors.bottomMargin: resultArea.playerSpace
                visible: root.kind === SearchState.Error
                message: SearchCubit.message
                failure: SearchCubit.failure
                onRetryClicked: SearchCubit.onSearchChanged(field.text)
            }

            SearchNotFoundWidget {
                anchors.left: parent.left
                anchors.top: parent.top
                width: Math.min(implicitWidth, parent.width)
                visible: root.kind === SearchState.Loaded && root.results.count === 0
                onRequestSong: {}
            }

            ListView {
                id: list
                objectName: "searchResults"
                anchors.fill: parent
                visible: root.kind === SearchState.Loaded && root.results.count > 0
                model: root.results
                clip: true
                // The last rows scroll clear of the mini player.
                bottomMargin: resultArea.playerSpace
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: false
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Search results")

                ScrollBar.vertical: ScrollBar { Accessible.name: qsTr("Results") }

                delegate: SongListTile {
                    id: result

                    required property int index
                    required property string songId
                    required property string artist
                    required property var song
                    required title
                    required albumId

                    // Found in the kept library: a song on disk plays, the others are dimmed.
                    readonly property bool fromKeptLibrary: SearchCubit.offline
                    readonly property bool onDisk: result.fromKeptLibrary && result.song.songFiles.length > 0
                                                   && MusicPlayerCubit.isFileAvailableLocally(result.song.songFiles[0])

                    objectName: "searchResult" + result.index
                    width: ListView.view.width
                    subtitle: result.artist
                    nowPlaying: MusicPlayerCubit.hasMediaItem && MusicPlayerCubit.mediaId === result.songId
                    opacity: result.fromKeptLibrary && !result.onDisk ? 0.38 : 1
                    // Results from the server are not played from here.
                    onTap: {
                        if (!result.fromKeptLibrary)
                            return;
                        if (result.onDisk)
                            MusicPlayerCubit.requestPlaySong(result.song, result.song.songFiles[0].id);
                        else
                            Messenger.showSnackBar(qsTr("Not downloaded"));
                    }
                    onAddPressed: root.onSongTap(result.songId)
                    // The keyboard walks the rows: keep the focused one in view.
                    onActiveFocusChanged: {
                        if (!result.activeFocus)
                            return;
                        list.positionViewAtIndex(result.index, ListView.Contain);
                        // Not under a press, which would move the row from under the pointer.
                        if (result.focusReason !== Qt.MouseFocusReason)
                            ListRows.keepClearOfMargins(list, result);
                    }
                }
            }

            Column {
                objectName: "searchStart"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -resultArea.playerSpace / 2
                spacing: 10
                visible: root.kind === SearchState.Initial

                // A rounded note: its head, stem and flag.
                Shape {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 60
                    height: 60
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.samples: 4

                    ShapePath {
                        scale: Qt.size(60 / 24, 60 / 24)
                        strokeColor: Theme.secondary
                        strokeWidth: 2
                        fillColor: Theme.secondary
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        PathSvg { path: "M13 17.5a3.5 3.5 0 1 1-7 0a3.5 3.5 0 1 1 7 0Z" }
                    }
                    ShapePath {
                        scale: Qt.size(60 / 24, 60 / 24)
                        strokeColor: Theme.secondary
                        strokeWidth: 2
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        PathSvg { path: "M13 17.5V2.5c.5 3 6 3.5 6 8.5" }
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "searchStartText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Start typing to search")
                    color: Theme.bodySmallColor
                    font.pixelSize: Theme.fontSizeBody
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
