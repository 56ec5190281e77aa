import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The program's name, version, a line about it and its keyboard shortcuts.
AppDialog {
    id: root

    objectName: "aboutDialog"
    preferredWidth: 380

    // Never taller than the window: what does not fit scrolls.
    height: parent ? Math.min(implicitHeight, parent.height - 48) : implicitHeight

    Item {
        anchors.fill: parent
        implicitHeight: content.implicitHeight
        implicitWidth: content.implicitWidth

        Flickable {
            id: scroller
            objectName: "aboutScroller"

            // Whether the text is longer than the room: only then is there anything to reach.
            readonly property bool scrolls: contentHeight > height + 0.5

            function scrollBy(delta) {
                contentY = Math.max(0, Math.min(contentHeight - height, contentY + delta));
            }

            // The scroll bar takes the dialog's right padding, beside the text rather than over it.
            anchors.fill: parent
            anchors.rightMargin: -16
            contentWidth: width
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: scrolls
            activeFocusOnTab: scrolls
            Accessible.role: Accessible.Pane
            Accessible.name: qsTr("About %1").arg(AppInfo.name)

            Keys.onPressed: event => {
                const page = scroller.height - 40;
                const steps = {
                    [Qt.Key_Up]: -40,
                    [Qt.Key_Down]: 40,
                    [Qt.Key_PageUp]: -page,
                    [Qt.Key_PageDown]: page,
                    [Qt.Key_Home]: -scroller.contentHeight,
                    [Qt.Key_End]: scroller.contentHeight
                };
                if (event.modifiers !== Qt.NoModifier || steps[event.key] === undefined)
                    return;
                scroller.scrollBy(steps[event.key]);
                event.accepted = true;
            }

            ScrollBar.vertical: ScrollBar {
                policy: scroller.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                Accessible.name: qsTr("About %1").arg(AppInfo.name)
            }

            ColumnLayout {
                id: content
                width: scroller.width - 16
                spacing: 16

                RowLayout {
                    Layout.topMargin: 16
                    spacing: 16

                    Image {
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                        source: "qrc:/Orvelle/assets/logo.png"
                        sourceSize.width: 112
                        sourceSize.height: 112
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                    }

                    ColumnLayout {
                        spacing: 2

                        Text {
                            textFormat: Text.PlainText
                            objectName: "aboutName"
                            text: AppInfo.name
                            color: Theme.onSurface
                            font.pixelSize: Theme.fontSizeHeadline
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Text {
                            textFormat: Text.PlainText
                            objectName: "aboutVersion"
                            text: qsTr("v%1").arg(AppInfo.version)
                            color: Theme.bodySmallColor
                            font.pixelSize: Theme.bodySmallSize
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: qsTr("A music player for your own music server.")
                    color: Theme.bodyMediumColor
                    font.pixelSize: Theme.fontSizeLabel
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("Keyboard shortcuts")
                    color: Theme.onSurface
                    font.pixelSize: Theme.fontSizeLabel
                    font.bold: true
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                GridLayout {
                    objectName: "shortcutList"
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 16
                    rowSpacing: 6

                    Repeater {
                        // The key, then what it does.
                        model: [
                            qsTr("Space"), qsTr("Play or pause"),
                            qsTr("Ctrl+Right"), qsTr("Next song"),
                            qsTr("Ctrl+Left"), qsTr("Previous song"),
                            qsTr("Media keys"), qsTr("Play, pause, next and previous"),
                            qsTr("Ctrl+F"), qsTr("Search"),
                            qsTr("Esc"), qsTr("Back, or close the player"),
                            qsTr("Ctrl+Q"), qsTr("Quit")
                        ]

                        Text {
                            required property string modelData
                            required property int index

                            objectName: "shortcutText" + index
                            Layout.fillWidth: index % 2 === 1
                            text: modelData
                            color: index % 2 === 0 ? Theme.onSurface : Theme.bodyMediumColor
                            font.pixelSize: Theme.bodySmallSize
                            font.bold: index % 2 === 0
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }

        // Outside the text, which starts at the scroller's left edge.
        FocusRing {
            anchors.fill: scroller
            inset: -6
            shown: scroller.activeFocus
        }
    }

    actions: [
        TextButton {
            objectName: "aboutClose"
            text: qsTr("Close")
            onClicked: root.close()
        }
    ]
}
