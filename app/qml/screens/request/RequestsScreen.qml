pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Orvelle

// The requests tab: a free-text music request to the server's administrator, in one of the
// categories the server announces. The typed message and the chosen category live as long as the
// page; the sending belongs to RequestsCubit.
AppPage {
    id: root

    // Sent when the user never picked a segment, even when the server lists no such category.
    property string selectedCategory: "song_only"
    readonly property bool statusLoaded: ServerStatusCubit.kind === ServerStatusState.Loaded
    readonly property bool submitting: RequestsCubit.kind === RequestsState.Submitting
    readonly property bool canSubmit: !root.submitting && messageField.text.trim().length > 0
    readonly property bool shown: Router.currentBranch === Router.tabs.findIndex(tab => tab.location === "/requests")
                                  && root.StackView.status === StackView.Active
                                  && Router.windowPages.length === 0

    function submit() {
        if (!root.canSubmit)
            return;
        // As typed: the state holder decides what is sent.
        RequestsCubit.requestSubmitRequest(messageField.text, root.selectedCategory);
    }

    function showDialog(title, message) {
        outcomeDialog.title = title;
        outcomeDialog.message = message;
        outcomeDialog.open();
    }

    objectName: "requestsScreen"
    title: qsTr("Request")
    iconName: "mail"

    // Each new outcome, never a mere rebuild, opens its dialog.
    Connections {
        target: RequestsCubit
        function onStateChanged() {
            if (RequestsCubit.kind === RequestsState.Success) {
                messageField.clear();
                root.showDialog(qsTr("Request Submitted"), qsTr("Your request has been submitted successfully."));
            } else if (RequestsCubit.kind === RequestsState.Failure) {
                root.showDialog(qsTr("Submission Failed"), RequestsCubit.message);
            }
        }
    }

    ScrollView {
        id: scroll
        objectName: "requestsScroll"
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: form
            width: Math.min(scroll.availableWidth - 40, 720)
            x: (scroll.availableWidth - width) / 2
            spacing: 0

            Item { Layout.preferredHeight: 20 }

            Text {
                textFormat: Text.PlainText
                objectName: "requestsHeading"
                Layout.fillWidth: true
                text: qsTr("Submit Music Requests")
                color: Theme.onSurface
                font.pixelSize: Theme.fontSizeBody
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                textFormat: Text.PlainText
                objectName: "requestsIntro"
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: qsTr("Depending on your server's configuration, you may be able to request new music to be added to its library. Requests will be reviewed by the server administrator.")
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                wrapMode: Text.Wrap
                lineHeight: 1.2
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                textFormat: Text.PlainText
                objectName: "requestsAnnouncement"
                Layout.fillWidth: true
                Layout.topMargin: 16
                visible: root.statusLoaded && ServerStatusCubit.requestMailAnnouncement !== undefined
                text: visible ? ServerStatusCubit.requestMailAnnouncement : ""
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                font.italic: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // Grows with its text up to five lines, then scrolls.
            ScrollView {
                id: messageScroll
                objectName: "requestMessageScroll"
                Layout.fillWidth: true
                Layout.topMargin: 20
                Layout.preferredHeight: Math.min(messageField.implicitHeight,
                                                 messageField.topPadding + messageField.bottomPadding
                                                 + 5 * metrics.lineSpacing)
                contentWidth: availableWidth

                background: Rectangle {
                    radius: Theme.inputRadius
                    color: Theme.inputFill
                    border.width: messageField.activeFocus ? 2 : 0
                    border.color: Theme.primary
                }

                TextArea {
                    id: messageField
                    objectName: "requestMessageField"
                    placeholderText: qsTr("Enter your request message here...")
                    placeholderTextColor: Theme.inputHint
                    wrapMode: TextEdit.Wrap
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 16
                    bottomPadding: 16
                    font.pixelSize: Theme.fontSizeBody
                    color: Theme.onSurface
                    selectionColor: Theme.selectionColor
                    selectedTextColor: Theme.onSurface
                    selectByMouse: true
                    background: null
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Request message")
                    Accessible.description: messageField.placeholderText
                    Accessible.multiLine: true
                    // Tab moves on instead of typing a tab character.
                    Keys.onTabPressed: event => {
                        event.accepted = true;
                        messageField.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason);
                    }
                    Keys.onBacktabPressed: event => {
                        event.accepted = true;
                        messageField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason);
                    }
                    // Enter starts a new line; Ctrl+Enter sends.
                    Keys.onPressed: event => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && (event.modifiers & Qt.ControlModifier)) {
                            event.accepted = true;
                            root.submit();
                        }
                    }
                }
            }

            FontMetrics {
                id: metrics
                font: messageField.font
            }

            Text {
                textFormat: Text.PlainText
                objectName: "requestCategoryLabel"
                Layout.fillWidth: true
                Layout.topMargin: 20
                text: qsTr("Request Category: ")
                color: Theme.onSurface
                font.pixelSize: Theme.fontSizeLabel
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // Many categories on a narrow window scroll sideways rather than being cut off.
            Flickable {
                id: categoryScroll
                objectName: "categoryScroll"
                Layout.topMargin: 4
                Layout.fillWidth: true
                Layout.preferredHeight: selector.implicitHeight
                visible: root.statusLoaded && ServerStatusCubit.requestMailCategories.length > 0
                contentWidth: selector.width
                contentHeight: height
                interactive: contentWidth > width
                clip: interactive
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds

                CategorySelector {
                    id: selector
                    objectName: "categorySelector"
                    width: implicitWidth
                    height: implicitHeight
                    categories: ServerStatusCubit.requestMailCategories
                    selected: root.selectedCategory
                    onPicked: value => root.selectedCategory = value
                    onSegmentFocused: (x, width) => {
                        if (x < categoryScroll.contentX)
                            categoryScroll.contentX = x;
                        else if (x + width > categoryScroll.contentX + categoryScroll.width)
                            categoryScroll.contentX = x + width - categoryScroll.width;
                    }
                }
            }

            FilledButton {
                id: submitButton
                objectName: "requestSubmitButton"
                Layout.topMargin: 20
                Layout.preferredWidth: Math.max(implicitWidth, submitLabel.advanceWidth + 48)
                enabled: root.canSubmit
                // While sending, the spinner takes the label's place.
                text: root.submitting ? "" : submitLabel.text
                Accessible.name: submitLabel.text
                Accessible.description: root.submitting ? qsTr("Sending") : ""
                onClicked: root.submit()

                TextMetrics {
                    id: submitLabel
                    text: qsTr("Submit a Request")
                    font.pixelSize: Theme.fontSizeBody
                    font.weight: Font.DemiBold
                }

                Spinner {
                    objectName: "requestSubmitSpinner"
                    anchors.centerIn: parent
                    visible: root.submitting
                }
            }

            // Room below the button, and for the mini player while it shows, so the button can be
            // scrolled clear of it.
            Item { Layout.preferredHeight: MusicPlayerCubit.hasSong ? Theme.miniPlayerSpace : 20 }
        }
    }

    AppDialog {
        id: outcomeDialog
        objectName: "requestOutcomeDialog"

        property string message

        preferredWidth: 400
        onOpened: okButton.forceActiveFocus()
        // Back to the message, unless the page is no longer what the user sees.
        onClosed: if (root.shown) messageField.forceActiveFocus()

        Text {
            id: outcomeMessage
            textFormat: Text.PlainText
            objectName: "requestOutcomeMessage"
            width: parent.width
            text: outcomeDialog.message
            color: Theme.bodyMediumColor
            font.pixelSize: Theme.bodyMediumSize
            wrapMode: Text.Wrap
            // A refusal carries the server's own text, of any length: a few lines here, the whole
            // in the log.
            maximumLineCount: 6
            elide: Text.ElideRight
            onTextChanged: if (outcomeMessage.text.length > 0) console.info("Message shown:", outcomeMessage.text)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        actions: TextButton {
            id: okButton
            objectName: "requestOutcomeOk"
            text: qsTr("OK")
            onClicked: outcomeDialog.close()
        }
    }

    // An indeterminate ring, 18 × 18 with a stroke of 2, turning while shown.
    component Spinner: Shape {
        id: spinner

        width: 18
        height: 18
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4

        ShapePath {
            strokeColor: Theme.onPrimary
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 9
                centerY: 9
                radiusX: 8
                radiusY: 8
                startAngle: 0
                sweepAngle: 270
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
