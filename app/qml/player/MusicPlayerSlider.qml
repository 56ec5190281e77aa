import QtQuick
import Orvelle

// The seek bar: a thin track across the whole width without a visible knob, filled up to the
// position in whole seconds, with the position and the length under it. Dragging shows the
// dragged value and seeks on release; a click seeks where it lands; the arrow keys step 5 s.
// It is the only part of the player that follows the position.
Item {
    id: root

    property color color: Theme.playerOnCover
    // Seconds, while a drag is under way; undefined otherwise.
    property var dragValue: undefined

    readonly property int maximumValue: MusicPlayerCubit.durationSeconds
    readonly property int minimumValue: 0
    readonly property int stepSize: 5
    readonly property int positionSeconds: MusicPlayerCubit.livePositionSeconds
    readonly property real shownValue: dragValue !== undefined ? dragValue : positionSeconds
    // What is shown, and what a screen reader reads and sets: set from outside, it seeks there and
    // follows the position again.
    property real value: shownValue
    readonly property real fraction: maximumValue <= 0 ? 0 : Math.min(1, Math.max(0, value / maximumValue))

    function valueAt(x) {
        return Math.min(1, Math.max(0, x / width)) * maximumValue;
    }

    // Every way of seeking ends here.
    function seekTo(seconds) {
        MusicPlayerCubit.requestSeek(Math.floor(seconds) * 1000);
    }

    function step(by) {
        if (maximumValue > 0)
            seekTo(Math.min(maximumValue, Math.max(0, positionSeconds + by)));
    }

    onValueChanged: {
        if (root.value === root.shownValue)
            return;
        const target = Math.min(root.maximumValue, Math.max(0, root.value));
        root.value = Qt.binding(() => root.shownValue);
        if (root.maximumValue > 0)
            root.seekTo(target);
    }

    implicitHeight: hitArea.height + times.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Seek")
    Accessible.description: qsTr("%1 of %2").arg(times.position).arg(times.total)
    Accessible.onIncreaseAction: step(stepSize)
    Accessible.onDecreaseAction: step(-stepSize)
    Keys.onLeftPressed: step(-stepSize)
    Keys.onRightPressed: step(stepSize)

    MouseArea {
        id: hitArea

        property real pressX: 0
        property bool moved: false

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 32
        enabled: root.maximumValue > 0
        preventStealing: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor

        onPressed: mouse => {
            pressX = mouse.x;
            moved = false;
        }
        onPositionChanged: mouse => {
            if (!moved && Math.abs(mouse.x - pressX) < Qt.styleHints.startDragDistance)
                return;
            moved = true;
            root.dragValue = root.valueAt(mouse.x);
        }
        onReleased: mouse => {
            const target = moved ? root.dragValue : root.valueAt(mouse.x);
            root.dragValue = undefined;
            root.seekTo(target);
        }
        onCanceled: root.dragValue = undefined

        Rectangle {
            id: track
            objectName: "seekTrack"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: Theme.playerTrackHeight
            radius: height / 2
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, Theme.playerTrackInactiveAlpha / 255)

            Rectangle {
                objectName: "seekFill"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width * root.fraction
                radius: parent.radius
                color: root.color
                visible: width > 0
            }
        }

        FocusRing {
            radius: 6
            shown: root.activeFocus
        }
    }

    Item {
        id: times

        readonly property string position: MusicPlayerCubit.livePositionText
        readonly property string total: MusicPlayerCubit.durationText

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: hitArea.bottom
        implicitHeight: positionText.implicitHeight

        Text {
            id: positionText
            textFormat: Text.PlainText
            objectName: "seekPosition"
            anchors.left: parent.left
            text: times.position
            color: Theme.bodySmallColor
            font.pixelSize: Theme.bodySmallSize
        }

        Text {
            textFormat: Text.PlainText
            objectName: "seekDuration"
            anchors.right: parent.right
            text: times.total
            color: Theme.bodySmallColor
            font.pixelSize: Theme.bodySmallSize
        }
    }
}
