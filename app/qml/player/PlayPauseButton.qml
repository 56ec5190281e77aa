import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Orvelle

import "../components"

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
        Shape {
            anchors.centerIn: parent
            width: root.iconSize
            height: root.iconSize
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            layer.smooth: true

            ShapePath {
                scale: Qt.size(root.iconSize / 24, root.iconSize / 24)
                strokeColor: "transparent"
                fillColor: Theme.playerOnCover
                PathSvg {
                    path: root.isPlaying ? "M6 5h4v14H6Z M14 5h4v14h-4Z" : "M8 5v14l11-7Z"
                }
            }
        }
    }
}
