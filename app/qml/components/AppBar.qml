import QtQuick
import QtQuick.Layouts
import Orvelle

// The bar at the top of a page: a back (or close) control, an icon and the title, then actions.
Rectangle {
    id: root

    property string title
    property string iconName
    property color iconColor: Theme.secondary
    property real iconSize: 28
    // A picture before the title (a logo), 32 high, its width following its proportions.
    property string imageSource
    // "back", "close" or "" for none.
    property string leading
    property alias actions: actionRow.data

    signal leadingClicked

    implicitHeight: 64
    color: Theme.appBarBackground

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.leading.length > 0 ? 8 : 16
        anchors.rightMargin: 8
        spacing: 8

        IconButton {
            objectName: "appBarLeading"
            visible: root.leading.length > 0
            iconName: root.leading === "close" ? "close" : "arrow_back"
            text: root.leading === "close" ? qsTr("Close") : qsTr("Back")
            onClicked: root.leadingClicked()
        }

        Item {
            visible: root.iconName.length > 0
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            AppIcon {
                anchors.centerIn: parent
                name: root.iconName
                color: root.iconColor
                size: root.iconSize
            }
        }

        Image {
            objectName: "appBarImage"
            visible: root.imageSource.length > 0
            source: root.imageSource
            Layout.preferredHeight: 32
            Layout.preferredWidth: implicitHeight > 0 ? Math.round(32 * implicitWidth / implicitHeight) : 32
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            Accessible.ignored: true
        }

        Text {
            textFormat: Text.PlainText
            objectName: "appBarTitle"
            Layout.fillWidth: true
            text: root.title
            color: Theme.onSurface
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Row {
            id: actionRow
            spacing: 4
        }
    }
}
