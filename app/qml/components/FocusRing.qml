import QtQuick
import Orvelle

// The keyboard focus outline drawn around a control when it was reached with the keyboard. It
// lies outside its parent (a negative inset), so no item between it and the control may clip.
// Two lines: the outer one stands out from the page, the inner one from a control filled in the
// primary colour (a switch that is on), so the ring shows on every background.
Rectangle {
    id: root

    objectName: "focusRing"

    property bool shown: false
    property real inset: -2

    anchors.fill: parent
    anchors.margins: inset
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: shown

    Rectangle {
        objectName: "focusRingInner"
        anchors.fill: parent
        anchors.margins: root.border.width
        radius: Math.max(0, root.radius - root.border.width)
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRingInner
    }
}
