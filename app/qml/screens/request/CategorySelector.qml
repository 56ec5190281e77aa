pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvelle

// A row of joined segments, one per category, of which at most one is selected. A segment's value
// is the category as the server named it; its label shows each "_" as a space.
Rectangle {
    id: root

    property var categories: []
    // The selected value; a value that is no category leaves every segment unselected.
    property string selected

    signal picked(string value)
    // A segment took the keyboard focus: the part of the row it covers, for a page that scrolls it.
    signal segmentFocused(real x, real width)

    implicitHeight: 40
    implicitWidth: segments.implicitWidth
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Theme.outline
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Request Category")

    Row {
        id: segments
        anchors.fill: parent

        Repeater {
            id: segmentRepeater
            model: root.categories

            // A radio button for its accessible role; the selection is the page's.
            T.RadioButton {
                id: segment

                required property string modelData
                required property int index
                readonly property bool isSelected: segment.modelData === root.selected
                readonly property bool first: segment.index === 0
                readonly property bool last: segment.index === root.categories.length - 1

                objectName: "categorySegment_" + segment.modelData
                height: root.height
                // Room for the check mark whether shown or not, so selecting moves nothing.
                implicitWidth: label.implicitWidth + 26 + 40
                text: segment.modelData.replace(/_/g, " ")
                autoExclusive: false
                checkable: false
                checked: segment.isSelected
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.RadioButton
                Accessible.name: segment.text
                Accessible.checkable: true
                Accessible.checked: segment.isSelected
                Accessible.onPressAction: segment.clicked()
                onClicked: root.picked(segment.modelData)
                onActiveFocusChanged: if (segment.activeFocus) root.segmentFocused(segment.x, segment.width)
                Keys.onReturnPressed: root.picked(segment.modelData)
                Keys.onEnterPressed: root.picked(segment.modelData)

                // Left and Right move along the segments and select, as in a group of radio buttons.
                Keys.onLeftPressed: segment.step(-1)
                Keys.onRightPressed: segment.step(1)

                function step(by) {
                    const next = segment.index + by;
                    if (next < 0 || next >= root.categories.length)
                        return;
                    root.picked(root.categories[next]);
                    const item = segmentRepeater.itemAt(next);
                    if (item)
                        item.forceActiveFocus(Qt.TabFocusReason);
                }

                indicator: null

                background: Item {
                    // The selected segment's fill, rounded only at the ends of the row: a pill
                    // that reaches past the inner side, cut off there.
                    Item {
                        anchors.fill: parent
                        anchors.margins: 1
                        visible: segment.isSelected
                        clip: true

                        Rectangle {
                            readonly property real reach: segment.first && segment.last ? 0 : height
                            x: segment.first ? 0 : -reach
                            width: parent.width + (segment.first || segment.last ? reach : 2 * reach)
                            height: parent.height
                            radius: segment.first || segment.last ? height / 2 : 0
                            // The tab bar's selection colour.
                            color: Theme.navIndicatorColor
                        }
                    }

                    StateLayer {
                        anchors.margins: 1
                        radius: segment.first || segment.last ? height / 2 : 0
                        hovered: segment.hovered
                        pressed: segment.down
                    }

                    // The line between this segment and the next.
                    Rectangle {
                        visible: !segment.last
                        anchors.right: parent.right
                        width: 1
                        height: parent.height
                        color: Theme.outline
                    }

                    FocusRing {
                        radius: segment.first || segment.last ? height / 2 : 4
                        inset: 3
                        shown: segment.visualFocus
                    }
                }

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8

                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: segment.isSelected
                            name: "check"
                            size: 18
                            color: Theme.onSurface
                        }

                        Text {
                            id: label
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.text
                            color: Theme.onSurface
                            font.pixelSize: Theme.fontSizeLabel
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }
}
