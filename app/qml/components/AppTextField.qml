import QtQuick
import QtQuick.Controls
import Orvelle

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
    font.pixelSize: Theme.fontSizeBody
    color: Theme.onSurface
    selectionColor: Theme.selectionColor
    selectedTextColor: Theme.onSurface
    placeholderText: floating || label.length === 0 ? hint : ""
    placeholderTextColor: Theme.inputHint
    selectByMouse: true
    Accessible.role: Accessible.EditableText
    Accessible.name: root.label.length > 0 ? root.label : root.hint
    Accessible.description: root.label.length > 0 ? root.hint : ""
    // Qt 6.4 drops the whole accessible name of an item marked as a password edit, so a screen reader
    // would meet a nameless field; the item still reports the password state from its echo mode.
    // The text input marks itself again as it is made and when accessibility is turned on.
    Accessible.passwordEdit: false
    Accessible.onPasswordEditChanged: if (root.Accessible.passwordEdit) root.Accessible.passwordEdit = false

    background: Rectangle {
        radius: Theme.inputRadius
        color: root.outlined ? "transparent" : Theme.inputFill
        border.width: root.outlined ? (root.activeFocus ? 2 : 1) : 0
        border.color: root.activeFocus ? Theme.primary : Theme.secondary

        Text {
            id: floatingLabel
            textFormat: Text.PlainText
            x: 16
            y: root.floating ? 7 : (parent.height - height) / 2
            text: root.label
            color: root.activeFocus ? Theme.primary : Theme.inputLabel
            font.pixelSize: root.floating ? Theme.fontSizeCaption : Theme.fontSizeBody
            elide: Text.ElideRight
            width: parent.width - 32

            Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
}
