pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The terms of use. The only way out is to accept them; there is no back control.
AppPage {
    id: root

    readonly property var termsSections: [
        {
            "title": qsTr("1. Nature of the Service"),
            "body": qsTr("Orvelle (\"the Software\") is a neutral technology platform for streaming and "
                         + "managing self-hosted media libraries. It works only as a client interface: "
                         + "its developers do not host, index, provide or control any media content.")
        },
        {
            "title": qsTr("2. User Responsibility & Copyright Compliance"),
            "body": qsTr("The Software relies entirely on the server addresses and credentials you "
                         + "enter. By entering a server address and using any content through the "
                         + "Software, you warrant that:\n\n"
                         + "• you own or administer the server you connect to;\n"
                         + "• you hold the copyright, or a valid licence, for every media file stored on "
                         + "and streamed from that server;\n"
                         + "• your use complies with the copyright laws of your jurisdiction.")
        },
        {
            "title": qsTr("3. Prohibition of Copyright Infringement (Piracy)"),
            "body": qsTr("The developers condemn piracy. The Software is meant only for playing content "
                         + "that was acquired legally, such as copies of media you physically own and "
                         + "authorised digital purchases.\n\n"
                         + "• Prohibited acts: using the Software to reach public trackers, illegal file "
                         + "dumps or any repository of content that you do not own.\n"
                         + "• Zero tolerance: where technically feasible, support or access may be "
                         + "withdrawn from users known to use the Software to distribute or consume "
                         + "content illegally.")
        },
        {
            "title": qsTr("4. Indemnification"),
            "body": qsTr("You agree to indemnify and hold harmless the developers, their contributors "
                         + "and affiliates from all claims, damages, legal fees and liabilities arising "
                         + "from your use of the Software, in particular claims of copyright "
                         + "infringement, unauthorised distribution or violation of intellectual property "
                         + "laws.")
        },
        {
            "title": qsTr("5. No Warranty"),
            "body": qsTr("The Software is provided \"as is\", without warranty of any kind. The "
                         + "developers make no statement about whether a particular use is lawful in a "
                         + "particular jurisdiction; it is your responsibility to make sure that your "
                         + "self-hosting setup complies with local laws.")
        }
    ]

    function accept() {
        SettingsCubit.hasAcceptedEula = true;
        Router.removePage(root.pageKey);
    }

    objectName: "eulaScreen"
    title: qsTr("Legal")
    backAllowed: false

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        focus: true

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 48, 760)
            x: (scroll.availableWidth - width) / 2
            spacing: 0

            Item { Layout.preferredHeight: 32 }

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: qsTr("Legal Disclaimer & Terms of Use")
                color: Theme.onSurface
                font.pixelSize: Theme.fontSizeDisplay
                font.bold: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: qsTr("End-User License Agreement (EULA)")
                color: Theme.bodySmallColor
                font.pixelSize: Theme.fontSizeSubtitle
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Divider { Layout.fillWidth: true }

            Repeater {
                model: root.termsSections

                ColumnLayout {
                    id: section

                    required property var modelData

                    Layout.fillWidth: true
                    Layout.bottomMargin: 24
                    spacing: 8

                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: section.modelData.title
                        color: Theme.primary
                        font.pixelSize: Theme.fontSizeSubtitle
                        font.bold: true
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: section.modelData.body
                        color: Theme.bodyMediumColor
                        font.pixelSize: Theme.bodyMediumSize
                        lineHeight: 1.5
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Divider { Layout.fillWidth: true }

            FilledButton {
                objectName: "eulaAcceptButton"
                Layout.fillWidth: true
                text: qsTr("I Understand and Agree")
                onClicked: root.accept()
            }

            Item { Layout.preferredHeight: 32 }
        }
    }
}
