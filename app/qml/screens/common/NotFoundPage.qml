import QtQuick
import QtQuick.Layouts
import Orvelle

// A location that matches no route: says which.
AppPage {
    id: root

    objectName: "notFoundPage"
    title: qsTr("Page not found")

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        spacing: 12

        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "link_off"
            size: 40
            color: Theme.secondary
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: qsTr("Nothing lives at this address.")
            color: Theme.onSurface
            font.pixelSize: Theme.fontSizeSubtitle
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            textFormat: Text.PlainText
            objectName: "pageMessage"
            Layout.fillWidth: true
            text: root.location
            color: Theme.bodySmallColor
            font.pixelSize: Theme.bodySmallSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        FilledButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: qsTr("Go to Library")
            onClicked: Router.go(Router.link(["library"]))
        }
    }
}
