pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import Orvelle

// The play queue from the current song on, the current one marked: a tap (or Enter) plays an
// entry, a long press (a right click, the menu key, Delete) takes it out of the queue.
BottomSheet {
    id: root

    objectName: "upNextSheet"
    title: qsTr("Up next")
    // The keyboard goes back to the button that opened the sheet, not to the window the closed
    // popup leaves it to.
    property Item returnFocusTo: null

    onOpened: root.focusRow(MusicPlayerCubit.queueIndex)
    onClosed: {
        if (root.returnFocusTo !== null && root.returnFocusTo.visible)
            root.returnFocusTo.forceActiveFocus(Qt.TabFocusReason);
    }

    // The row whose place the keyboard keeps while a removed row goes; -1 when none.
    property int _refocusIndex: -1

    function remove(index: int) {
        root._refocusIndex = index;
        MusicPlayerCubit.requestRemoveFromQueue(index);
    }

    // Once the removed row has gone, the row now in its place has the keyboard, or the one above
    // when the last went; a delegate being destroyed would leave it to the window.
    function _refocus() {
        if (root._refocusIndex < 0)
            return;
        const index = root._refocusIndex;
        root._refocusIndex = -1;
        root.focusRow(index);
    }

    // The row of that queue entry, kept between the current song and the last, has the keyboard
    // and is in view.
    function focusRow(index: int) {
        const target = Math.max(0, Math.min(index - MusicPlayerCubit.queueIndex, list.count - 1));
        list.positionViewAtIndex(target, ListView.Contain);
        // The list may have focused it already, as its current row, for no reason a ring is
        // shown for; focused again from the keyboard, it shows the ring.
        const row = list.itemAtIndex(target);
        if (row !== null) {
            row.focus = false;
            row.forceActiveFocus(Qt.TabFocusReason);
        }
        else
            list.forceActiveFocus(Qt.TabFocusReason);
        list.currentIndex = target;
    }

    // Only the entries from the current song on are made into rows: the ones before it would be
    // hidden rows that a long queue makes by the hundred, and that throw the list's scrolling off.
    function _filter() {
        const entries = upcoming.items;
        const from = Math.max(0, Math.min(MusicPlayerCubit.queueIndex, entries.count));
        if (from > 0)
            entries.removeGroups(0, from, "upcoming");
        if (entries.count > from)
            entries.addGroups(from, entries.count - from, "upcoming");
    }

    Connections {
        target: MusicPlayerCubit
        function onQueueIndexChanged() {
            root._filter();
        }
    }

    // After the list has let the removed row go.
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: root._refocus()
    }

    Connections {
        target: MusicPlayerCubit.queue
        function onRowsRemoved() {
            root._filter();
            refocusLater.restart();
        }
        function onRowsInserted() {
            root._filter();
        }
        function onModelReset() {
            root._filter();
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.bottomMargin: 8
            text: root.title
            color: Theme.onSurface
            font.pixelSize: Theme.fontSizeBody
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        ListView {
            id: list
            objectName: "upNextList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 400)
            clip: true
            model: upcoming
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: root.title

            DelegateModel {
                id: upcoming
                model: MusicPlayerCubit.queue
                groups: DelegateModelGroup {
                    name: "upcoming"
                    includeByDefault: true
                }
                filterOnGroup: "upcoming"
                Component.onCompleted: root._filter()

                delegate: ItemDelegate {
                    id: row

                    required property int index
                    required property string title
                    required property string artist
                    readonly property bool current: row.index === MusicPlayerCubit.queueIndex

                    objectName: "upNextRow" + row.index
                    width: list.width
                    height: 56
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.title
                    Accessible.description: [row.current ? qsTr("Now playing") : "", row.artist].filter(part => part.length > 0).join(", ")
                    onClicked: {
                        MusicPlayerCubit.requestPlayQueueIndex(row.index);
                        root.close();
                    }
                    onPressAndHold: root.remove(row.index)
                    Keys.onReturnPressed: row.clicked()
                    Keys.onEnterPressed: row.clicked()
                    Keys.onDeletePressed: root.remove(row.index)
                    Keys.onPressed: event => {
                        // A page is the rows the list shows at once.
                        const page = Math.max(1, Math.floor(list.height / 56) - 1);
                        if (event.key === Qt.Key_Menu)
                            root.remove(row.index);
                        else if (event.key === Qt.Key_Home)
                            root.focusRow(MusicPlayerCubit.queueIndex);
                        else if (event.key === Qt.Key_End)
                            root.focusRow(MusicPlayerCubit.queueIndex + list.count - 1);
                        else if (event.key === Qt.Key_PageDown)
                            root.focusRow(row.index + page);
                        else if (event.key === Qt.Key_PageUp)
                            root.focusRow(row.index - page);
                        else
                            return;
                        event.accepted = true;
                    }
                    Keys.onDownPressed: list.incrementCurrentIndex()
                    Keys.onUpPressed: list.decrementCurrentIndex()
                    onActiveFocusChanged: if (row.activeFocus) list.currentIndex = row.index - MusicPlayerCubit.queueIndex

                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: root.remove(row.index)
                    }

                    contentItem: ColumnLayout {
                        spacing: 2

                        Text {
                            textFormat: Text.PlainText
                            objectName: "upNextTitle"
                            Layout.fillWidth: true
                            text: row.title
                            color: row.current ? Theme.primary : Theme.onSurface
                            font.pixelSize: Theme.fontSizeBody
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.artist
                            color: Theme.bodySmallColor
                            font.pixelSize: Theme.bodySmallSize
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
