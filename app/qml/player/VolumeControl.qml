import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The player's volume: a mute button and a slider. Muting keeps the level, and moving the slider
// unmutes. The arrow keys step it by a twentieth.
RowLayout {
    id: root

    property color color: Theme.playerOnCover

    spacing: 4

    TransportButton {
        objectName: "muteButton"
        Layout.alignment: Qt.AlignVCenter
        iconName: MusicPlayerCubit.muted || MusicPlayerCubit.volume === 0 ? "volume_off" : "volume_up"
        toggle: true
        on: MusicPlayerCubit.muted
        text: MusicPlayerCubit.muted ? qsTr("Unmute") : qsTr("Mute")
        onClicked: MusicPlayerCubit.muted = !MusicPlayerCubit.muted
    }

    Slider {
        id: slider
        objectName: "volumeSlider"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        from: 0
        to: 1
        stepSize: 0.05
        focusPolicy: Qt.StrongFocus
        value: MusicPlayerCubit.muted ? 0 : MusicPlayerCubit.volume
        Accessible.name: qsTr("Volume")
        ToolTip.visible: (hovered || pressed || visualFocus)
        ToolTip.text: qsTr("Volume %1%").arg(Math.round(slider.value * 100))
        // In whole hundredths, so that steps land on round numbers.
        onMoved: MusicPlayerCubit.volume = Math.round(value * 100) / 100

        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 160
            implicitHeight: 32
            width: slider.availableWidth
            height: implicitHeight

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: Theme.playerTrackHeight
                radius: height / 2
                color: Qt.rgba(root.color.r, root.color.g, root.color.b, Theme.playerTrackInactiveAlpha / 255)

                Rectangle {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: parent.width * slider.visualPosition
                    radius: parent.radius
                    color: root.color
                    visible: width > 0
                }
            }

            FocusRing {
                radius: 6
                shown: slider.visualFocus
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 12
            implicitHeight: 12
            radius: 6
            color: root.color
        }
    }
}
