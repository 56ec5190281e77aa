import QtQuick
import Orvelle

// The translucent overlay of a hovered or pressed control. Pressing shows no ink splash.
Rectangle {
    property bool hovered: false
    property bool pressed: false

    anchors.fill: parent
    color: Theme.stateLayerColor
    opacity: pressed ? 0.12 : hovered ? 0.08 : 0
    Behavior on opacity { NumberAnimation { duration: 90 } }
}
