pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvelle

// The full player's transport row: previous, play/pause and next, with shuffle and repeat at its
// ends while "Continue with the next song" is on. Play/pause holds the focus when the row gets it.
FocusScope {
    id: root

    // What repeat goes to from each mode, and how it is named.
    readonly property var nextRepeat: ({ "off": "all", "all": "one", "one": "off" })
    readonly property bool queueModesShown: SettingsCubit.continuousPlayEnabled

    // Wherever the focus was in the row before (a click focuses a button), play/pause has it now.
    function focusPlayPause() {
        playPause.forceActiveFocus();
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8

        TransportButton {
            objectName: "shuffleButton"
            Layout.alignment: Qt.AlignVCenter
            visible: root.queueModesShown
            iconName: "shuffle"
            toggle: true
            on: MusicPlayerCubit.shuffle
            text: qsTr("Shuffle")
            onClicked: MusicPlayerCubit.shuffle = !MusicPlayerCubit.shuffle
        }

        Item {
            Layout.fillWidth: true
        }

        TransportButton {
            objectName: "previousButton"
            Layout.alignment: Qt.AlignVCenter
            iconName: "skip_previous"
            iconSize: 28
            implicitWidth: 48
            implicitHeight: 48
            enabled: MusicPlayerCubit.hasPrevious
            text: qsTr("Previous")
            onClicked: MusicPlayerCubit.requestPrevious()
        }

        PlayPauseButton {
            id: playPause
            objectName: "fullPlayPauseButton"
            Layout.alignment: Qt.AlignVCenter
            focus: true
            iconSize: 40
            isPlaying: MusicPlayerCubit.isPlaying
            onClicked: MusicPlayerCubit.requestTogglePlayPause()
        }

        TransportButton {
            objectName: "nextButton"
            Layout.alignment: Qt.AlignVCenter
            iconName: "skip_next"
            iconSize: 28
            implicitWidth: 48
            implicitHeight: 48
            enabled: MusicPlayerCubit.hasNext
            text: qsTr("Next")
            onClicked: MusicPlayerCubit.requestNext()
        }

        Item {
            Layout.fillWidth: true
        }

        TransportButton {
            objectName: "repeatButton"
            Layout.alignment: Qt.AlignVCenter
            visible: root.queueModesShown
            iconName: MusicPlayerCubit.repeatMode === "one" ? "repeat_one" : "repeat"
            toggle: true
            on: MusicPlayerCubit.repeatMode !== "off"
            text: MusicPlayerCubit.repeatMode === "one" ? qsTr("Repeat one")
                : MusicPlayerCubit.repeatMode === "all" ? qsTr("Repeat all") : qsTr("Repeat off")
            onClicked: MusicPlayerCubit.repeatMode = root.nextRepeat[MusicPlayerCubit.repeatMode]
        }
    }
}
