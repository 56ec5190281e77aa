import QtQuick
import QtQuick.Layouts
import Orvelle

// Heads a page that shows the library kept on disk because the server does not answer: says so,
// and since when the copy is.
Rectangle {
    id: root

    visible: OfflineLibrary.shownOffline
    implicitHeight: root.visible ? content.implicitHeight + 16 : 0
    color: Theme.secondaryContainer
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        AppIcon {
            name: "cloud_outline"
            size: 20
            color: Theme.onSurface
        }

        Text {
            id: label
            objectName: "offlineBannerText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: qsTr("Offline — your library as of %1").arg(OfflineLibrary.keptAtText)
            color: Theme.onSurface
            font.pixelSize: Theme.bodyMediumSize
            wrapMode: Text.Wrap
        }
    }
}
