pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The play queue from the current song on, the current one marked: a tap (or Enter) plays an
// entry, a long press (a right click, the menu key, Delete) takes it out of the queue.
BottomSheet {
    id: root

    objectName: "upNextSheet"
    title: qsTr("Up next")
    onOpened: {
        const current = list.itemAtIndex(MusicPlayerCubit.queueIndex);
        if (current !== null)
            current.forceActiveFocus(Qt.TabFocusReason);
        else
            list.forceActiveFocus();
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
            model: MusicPlayerCubit.queue
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: root.title

            delegate: ItemDelegate {
                id: row

                required property int index
                required property string title
                required property string artist
                readonly property bool current: row.index === MusicPlayerCubit.queueIndex
                readonly property bool shown: row.index >= MusicPlayerCubit.queueIndex

                objectName: "upNextRow" + row.index
                width: list.width
                visible: row.shown
                height: row.shown ? 56 : 0
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.ListItem
                Accessible.name: row.title
                Accessible.description: (row.current ? qsTr("Now playing") + ", " : "") + row.artist
                onClicked: {
                    MusicPlayerCubit.requestPlayQueueIndex(row.index);
                    root.close();
                }
                onPressAndHold: MusicPlayerCubit.requestRemoveFromQueue(row.index)
                Keys.onReturnPressed: row.clicked()
                Keys.onEnterPressed: row.clicked()
                Keys.onDeletePressed: MusicPlayerCubit.requestRemoveFromQueue(row.index)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Menu) {
                        MusicPlayerCubit.requestRemoveFromQueue(row.index);
                        event.accepted = true;
                    }
                }
                Keys.onDownPressed: list.incrementCurrentIndex()
                Keys.onUpPressed: if (row.index - 1 >= MusicPlayerCubit.queueIndex) list.decrementCurrentIndex()
                onActiveFocusChanged: if (row.activeFocus) list.currentIndex = row.index

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: MusicPlayerCubit.requestRemoveFromQueue(row.index)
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
