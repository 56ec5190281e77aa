import QtQuick
import QtQuick.Controls
import Orvelle

// The mini player's round play/pause button: a filled pause sign while playing, else a play sign.
// Its accessible name says what pressing it does.
AbstractButton {
    id: root

    property bool isPlaying: false
    property real iconSize: 32

    implicitWidth: iconSize + 16
    implicitHeight: iconSize + 16
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    text: isPlaying ? qsTr("Pause") : qsTr("Play")
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.onPressAction: root.clicked()
    // Enter presses it as Space does, rather than reaching the card, which would fold the player.
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Item {
        StateLayer {
            radius: width / 2
            hovered: root.hovered
            pressed: root.down
        }

        FocusRing {
            radius: parent.width / 2 + 2
            shown: root.visualFocus
        }
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            size: root.iconSize
            filled: true
            color: Theme.playerOnCover
            name: root.isPlaying ? "pause_solid" : "play_solid"
        }
    }
}
