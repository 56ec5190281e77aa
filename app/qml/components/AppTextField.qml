import QtQuick
import QtQuick.Controls
import Orvelle.Shell

// A text field with a label that floats up on focus or content. Filled in the theme's field colour
// without a visible line, or outlined where a screen asks for it.
TextField {
    id: root

    property string label
    property string hint
    property bool outlined: false
    readonly property bool floating: activeFocus || text.length > 0

    implicitHeight: 56
    implicitWidth: 280
    leftPadding: 16
    rightPadding: 16
    topPadding: label.length > 0 ? 26 : 16
    bottomPadding: label.length > 0 ? 8 : 16
    verticalAlignment: TextInput.AlignTop
    font.pixelSize: 16
    color: Theme.onSurface
    selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.4)
    selectedTextColor: Theme.onSurface
    placeholderText: floating || label.length === 0 ? hint : ""
    placeholderTextColor: Theme.inputHint
    selectByMouse: true

    background: Rectangle {
        radius: Theme.inputRadius
        color: root.outlined ? "transparent" : Theme.inputFill
        border.width: root.outlined ? (root.activeFocus ? 2 : 1) : 0
        border.color: root.activeFocus ? Theme.primary : Theme.secondary

        Text {
            id: floatingLabel
            x: 16
            y: root.floating ? 7 : (parent.height - height) / 2
            text: root.label
            color: root.activeFocus ? Theme.primary : Theme.inputLabel
            font.pixelSize: root.floating ? 12 : 16
            elide: Text.ElideRight
            width: parent.width - 32

            Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
}
