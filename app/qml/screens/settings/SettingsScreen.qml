import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle

// The settings tab: server address, log-in, server version, the two switches, the terms and About.
// Keeps no state of its own; every row follows the state holders.
AppPage {
    id: root

    readonly property bool authenticated: AuthCubit.authenticated
    readonly property string sampleUrl: "https://music.example.com"

    function showServerUrlDialog(currentUrl) {
        serverDialog.openWith(currentUrl, root.authenticated);
    }

    function serverDialogFinished(result) {
        if (result === null || result === undefined)
            return;
        const save = () => {
            // The address is in the store before the info request reads it.
            SettingsCubit.serverURL = result.trim();
            ServerStatusCubit.requestGetServerInfo();
        };
        // A log-out that failed keeps the login, and with it the address its token is for.
        if (serverDialog.loggedIn)
            AuthCubit.requestLogout(root, reason => {
                if (reason === null)
                    save();
            });
        else
            save();
    }

    function showLoginDialog() {
        loginDialog.openEmpty();
    }

    function loginDialogFinished(result) {
        if (result === null || result === undefined)
            return;
        AuthCubit.requestLogin(result.username, result.password, root, () => {
            if (AuthCubit.authenticated)
                Messenger.showSnackBar(qsTr("Logged in successfully as %1").arg(AuthCubit.username));
            else if (AuthCubit.kind === AuthState.Error)
                Messenger.showSnackBar(AuthCubit.message);
        });
    }

    objectName: "settingsScreen"
    title: qsTr("Settings")
    iconName: "build"

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            id: rows
            width: Math.min(scroll.availableWidth - 32, 720)
            x: (scroll.availableWidth - width) / 2
            spacing: 4

            Item { Layout.preferredHeight: 12 }

            SettingsProfileHeader {
                Layout.fillWidth: true
            }

            ListRow {
                objectName: "loginRow"
                Layout.fillWidth: true
                title: root.authenticated ? qsTr("Log out") : qsTr("Log in")
                badge: !root.authenticated || AuthCubit.username.length === 0 ? qsTr("⚠️ Not logged in") : ""
                subtitle: !root.authenticated && AuthCubit.loginDropped
                          ? qsTr("The keyring could not take the saved login; please log in again.") : ""
                enabled: AuthCubit.kind !== AuthState.Loading && SettingsCubit.serverURL.length > 0
                onClicked: root.authenticated ? AuthCubit.requestLogout() : root.showLoginDialog()
            }

            ListRow {
                objectName: "serverRow"
                Layout.fillWidth: true
                title: qsTr("Home server URL")
                badge: SettingsCubit.serverURL.length === 0 ? qsTr("⚠️ Not set") : ""
                subtitle: SettingsCubit.serverURL.length === 0 ? root.sampleUrl : SettingsCubit.serverURL
                onClicked: root.showServerUrlDialog(SettingsCubit.serverURL)
            }

            Item {
                objectName: "serverVersionRow"
                Layout.fillWidth: true
                implicitHeight: 56
                // Read as one line.
                Accessible.role: Accessible.StaticText
                Accessible.name: versionLabel.text + " " + versionBadge.text

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 10

                    Text {
                        id: versionLabel
                        textFormat: Text.PlainText
                        text: qsTr("Server version:")
                        color: Theme.onSurface
                        font.pixelSize: Theme.fontSizeBody
                        font.weight: Font.DemiBold
                    }

                    TagBadge {
                        id: versionBadge
                        objectName: "serverVersionBadge"
                        readonly property bool loaded: ServerStatusCubit.kind === ServerStatusState.Loaded
                        text: !loaded ? qsTr("Disconnected")
                              : ServerStatusCubit.version !== undefined ? ServerStatusCubit.version : qsTr("Unknown")
                        textColor: loaded ? Theme.primary : Theme.onErrorContainer
                        backgroundColor: loaded ? Theme.secondaryContainer : Theme.errorContainer
                    }

                    Item { Layout.fillWidth: true }
                }
            }

            ListRow {
                id: discordRow
                objectName: "discordRow"
                Layout.fillWidth: true
                title: qsTr("Enable Discord RPC")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.discordRPCEnabled = !SettingsCubit.discordRPCEnabled
                trailing: AppSwitch {
                    id: discordSwitch
                    objectName: "discordSwitch"
                    text: discordRow.title
                    checked: SettingsCubit.discordRPCEnabled
                    // The binding stays: a write that fails announces the old value again.
                    onToggled: SettingsCubit.discordRPCEnabled = discordSwitch.checked
                }
            }

            ListRow {
                id: soundRow
                objectName: "soundRow"
                Layout.fillWidth: true
                title: qsTr("Don't play sound")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.dummySoundEnabled = !SettingsCubit.dummySoundEnabled
                trailing: AppSwitch {
                    id: soundSwitch
                    objectName: "soundSwitch"
                    text: soundRow.title
                    checked: SettingsCubit.dummySoundEnabled
                    onToggled: SettingsCubit.dummySoundEnabled = soundSwitch.checked
                }
            }

            ListRow {
                objectName: "legalRow"
                Layout.fillWidth: true
                title: qsTr("Show legal")
                onClicked: SettingsCubit.hasAcceptedEula = false
            }

            ListRow {
                objectName: "aboutRow"
                Layout.fillWidth: true
                title: qsTr("About")
                onClicked: aboutDialog.open()
            }

            ListRow {
                id: notificationsRow
                objectName: "songNotificationsRow"
                Layout.fillWidth: true
                title: qsTr("Song notifications")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.songNotificationsEnabled = !SettingsCubit.songNotificationsEnabled
                trailing: AppSwitch {
                    id: notificationsSwitch
                    objectName: "songNotificationsSwitch"
                    text: notificationsRow.title
                    checked: SettingsCubit.songNotificationsEnabled
                    onToggled: SettingsCubit.songNotificationsEnabled = notificationsSwitch.checked
                }
            }

            ListRow {
                id: continuousRow
                objectName: "continuousPlayRow"
                Layout.fillWidth: true
                title: qsTr("Continue with the next song")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.continuousPlayEnabled = !SettingsCubit.continuousPlayEnabled
                trailing: AppSwitch {
                    id: continuousSwitch
                    objectName: "continuousPlaySwitch"
                    text: continuousRow.title
                    checked: SettingsCubit.continuousPlayEnabled
                    onToggled: SettingsCubit.continuousPlayEnabled = continuousSwitch.checked
                }
            }

            ListRow {
                id: downloadQueueRow
                objectName: "downloadQueueRow"
                Layout.fillWidth: true
                title: qsTr("Download several songs at once")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.downloadQueueEnabled = !SettingsCubit.downloadQueueEnabled
                trailing: AppSwitch {
                    id: downloadQueueSwitch
                    objectName: "downloadQueueSwitch"
                    text: downloadQueueRow.title
                    checked: SettingsCubit.downloadQueueEnabled
                    onToggled: SettingsCubit.downloadQueueEnabled = downloadQueueSwitch.checked
                }
            }

            ListRow {
                id: downloadResumeRow
                objectName: "downloadResumeRow"
                Layout.fillWidth: true
                title: qsTr("Resume cut downloads")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.downloadResumeEnabled = !SettingsCubit.downloadResumeEnabled
                trailing: AppSwitch {
                    id: downloadResumeSwitch
                    objectName: "downloadResumeSwitch"
                    text: downloadResumeRow.title
                    checked: SettingsCubit.downloadResumeEnabled
                    onToggled: SettingsCubit.downloadResumeEnabled = downloadResumeSwitch.checked
                }
            }

            ListRow {
                id: offlineRow
                objectName: "offlineLibraryRow"
                Layout.fillWidth: true
                title: qsTr("Keep the library for offline use")
                chevron: false
                switchable: true
                onClicked: SettingsCubit.offlineLibraryEnabled = !SettingsCubit.offlineLibraryEnabled
                trailing: AppSwitch {
                    id: offlineSwitch
                    objectName: "offlineLibrarySwitch"
                    text: offlineRow.title
                    checked: SettingsCubit.offlineLibraryEnabled
                    onToggled: SettingsCubit.offlineLibraryEnabled = offlineSwitch.checked
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "tagline"
                Layout.fillWidth: true
                Layout.topMargin: 24
                text: qsTr("Orvelle everything... except for this beta\nv%1").arg(AppInfo.version)
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.3
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // The end of the page leaves room for a snack bar (its margin and least height) with a
            // gap above it, and for the mini player under it while that shows, so the last line can
            // always be scrolled clear of both.
            Item {
                objectName: "settingsBottomSpace"
                Layout.preferredHeight: (MusicPlayerCubit.hasSong ? Theme.miniPlayerSpace : 0) + 16 + 48 + 24
            }
        }
    }

    ServerUrlDialog {
        id: serverDialog
        onFinished: result => root.serverDialogFinished(result)
    }

    LoginDialog {
        id: loginDialog
        onFinished: result => root.loginDialogFinished(result)
    }

    AboutDialog {
        id: aboutDialog
    }
}
