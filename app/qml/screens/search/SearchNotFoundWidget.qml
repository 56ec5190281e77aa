import QtQuick
import QtQuick.Layouts
import Orvelle

// Nothing was found: a box that points to the Requests tab.
Rectangle {
    id: root

    // Runs after the Requests tab is shown.
    signal requestSong

    function goToRequests() {
        // The tab as it was left, so a message typed there is kept.
        Router.goBranch(Router.tabs.findIndex(tab => tab.location === "/requests"));
        root.requestSong();
    }

    objectName: "searchNotFound"
    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 40
    radius: 8
    color: Theme.onPrimary

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 0

        Text {
            textFormat: Text.PlainText
            objectName: "searchNotFoundTitle"
            Layout.fillWidth: true
            text: qsTr("No results found :(")
            color: Theme.bodyMediumColor
            font.pixelSize: Theme.fontSizeBody
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            textFormat: Text.PlainText
            objectName: "searchNotFoundHint"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: qsTr("Did you know you can request songs to be added to the server?")
            color: Theme.bodySmallColor
            font.pixelSize: Theme.bodySmallSize
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        FilledButton {
            objectName: "requestSongButton"
            Layout.topMargin: 16
            text: qsTr("Request a song")
            onClicked: root.goToRequests()
        }
    }
}
