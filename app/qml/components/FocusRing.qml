import QtQuick
import Orvelle

// The keyboard focus outline drawn around a control when it was reached with the keyboard. It
// lies outside its parent (a negative inset), so no item between it and the control may clip.
Rectangle {
    objectName: "focusRing"

    property bool shown: false
    property real inset: -2

    anchors.fill: parent
    anchors.margins: inset
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    visible: shown
}
