import QtQuick
import QtQuick.Layouts
import Orvelle

// The expanded player: a close button (and, with "Continue with the next song" on, the queue's
// "Up next" sheet), the record, the title and artist, the seek bar, the
// transport row and the volume, on the card's own background. The bar, texts and controls form
// one layer; the record draws itself. It opens with play/pause focused, and Space that no control
// takes plays or pauses.
FocusScope {
    id: root

    property bool hasSong: false
    property string title
    property string artist
    // The song's file is still being downloaded; it starts once it is there.
    property bool waiting: false
    property bool isPlaying: false
    property bool hasCover: false
    property url coverSource
    property color contrastColor: Theme.playerOnCover
    property color lightMutedColor: Theme.playerOnCover
    // Whether the card shows this content at rest; the record's ticker stops otherwise.
    property bool shown: false

    // The two songs that get a special record.
    property bool spinRecord: false
    property bool goldRecord: false

    // The height of the bar at its top; below it lies the record, which no text covers.
    readonly property real topBarHeight: topBar.height

    signal close

    // The full player opens on play/pause, whichever of its controls was clicked last time.
    function takeFocus() {
        transport.focusPlayPause();
    }

    Keys.onSpacePressed: MusicPlayerCubit.requestTogglePlayPause()

    Item {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56

        IconButton {
            id: closeButton
            objectName: "playerCloseButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            iconColor: Theme.playerOnCover
            text: qsTr("Close player")
            tipAllowed: root.shown
            onClicked: root.close()
        }

        TransportButton {
            id: upNextButton
            objectName: "upNextButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: SettingsCubit.continuousPlayEnabled && root.hasSong
            iconName: "queue_music"
            text: qsTr("Up next")
            onClicked: root.openUpNext()
        }
    }

    // The sheet lives while it is open.
    function openUpNext() {
        // Untyped, so that destroy (which no type declares) is looked up when called.
        const made = [upNextComponent.createObject(root, { "returnFocusTo": upNextButton })];
        const sheet = made[0];
        sheet.closed.connect(() => sheet.destroy());
        sheet.open();
    }

    Component {
        id: upNextComponent
        UpNextSheet {}
    }

    Item {
        id: recordArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.bottom: details.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24

        Loader {
            objectName: "vinylLoader"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            active: root.hasCover
            sourceComponent: VinylWidget {
                objectName: "vinyl"
                coverSource: root.coverSource
                effectColor: root.contrastColor
                isPlaying: root.isPlaying
                spin: root.spinRecord
                gold: root.goldRecord
                active: root.shown
            }
        }
    }

    ColumnLayout {
        id: details
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 48, 600)
        spacing: 0

        Item {
            Layout.preferredHeight: 8
        }

        Text {
            objectName: "fullPlayerTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.hasSong ? root.title : qsTr("Unknown Title")
            color: Theme.playerOnCover
            font.pixelSize: 24
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }

        Text {
            objectName: "fullPlayerArtist"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: root.waiting ? qsTr("Downloading…") : root.hasSong && root.artist.length > 0 ? root.artist : qsTr("Unknown Artist")
            color: Theme.playerOnCoverMuted
            font.pixelSize: 18
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }

        MusicPlayerSlider {
            objectName: "seekBar"
            Layout.fillWidth: true
            Layout.topMargin: 12
            color: root.lightMutedColor
        }

        TransportControls {
            id: transport
            objectName: "transportRow"
            Layout.fillWidth: true
            Layout.topMargin: 4
            focus: true
        }

        VolumeControl {
            objectName: "volumeControl"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: false
            Layout.preferredWidth: Math.min(details.width, 280)
            Layout.topMargin: 4
            color: root.lightMutedColor
        }
    }
}
