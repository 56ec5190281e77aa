import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// One folder or playlist of a library page: its picture, its name and a chevron. A tap is a click
// or Enter; a long press is press-and-hold, a right click, or the Menu key or Shift+F10.
AbstractButton {
    id: root

    property string name
    property bool isFolder: false

    // The name of the sheet a long press opens, offered to screen readers as an action of the row;
    // empty where a long press opens none.
    property string optionsName

    signal longPressed

    implicitHeight: 64
    implicitWidth: content.implicitWidth + 24
    text: root.name
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: root.name
    Accessible.description: root.isFolder ? qsTr("Folder") : qsTr("Playlist")
    Accessible.onPressAction: root.clicked()

    onPressAndHold: root.longPressed()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true;
            root.longPressed();
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: root.longPressed()
    }

    background: Rectangle {
        radius: Theme.listTileRadius
        color: "transparent"

        StateLayer {
            radius: Theme.listTileRadius
            hovered: root.hovered
            pressed: root.down
        }

        FocusRing {
            radius: Theme.listTileRadius + 2
            shown: root.visualFocus
        }
    }

    contentItem: RowLayout {
        id: content
        spacing: 16

        LibraryLeadingIcon {
            Layout.leftMargin: 8
            isFolder: root.isFolder
        }

        Text {
            textFormat: Text.PlainText
            objectName: "rowTitle"
            Layout.fillWidth: true
            text: root.name
            color: Theme.onSurface
            font.pixelSize: Theme.fontSizeBody
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        AppIcon {
            Layout.rightMargin: 12
            name: "chevron_right"
            color: Theme.secondary
        }
    }
}
