import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvelle.Services
import Orvelle.Shell

import "../../components"

// The settings tab: server address, log-in, server version, the two switches, the terms and About.
// Keeps no state of its own; every row follows the state holders.
AppPage {
    id: root

    // Work that waits for a dialog or the log-in goes on only while the screen exists.
    property var lifetime: ({ "alive": true })
    readonly property bool authenticated: AuthCubit.kind === "AuthAuthenticated"
    readonly property string sampleUrl: "https://music.example.com"

    function showServerUrlDialog(currentUrl) {
        serverDialog.openWith(currentUrl, root.authenticated);
    }

    function serverDialogFinished(result) {
        const lifetime = root.lifetime;
        if (result === null || result === undefined || !lifetime.alive)
            return;
        const save = () => {
            if (!lifetime.alive)
                return;
            // The address is in the store before the info request reads it.
            SettingsCubit.requestServerURL(result.trim());
            ServerStatusCubit.requestGetServerInfo();
        };
        if (serverDialog.loggedIn)
            AuthCubit.requestLogout(save);
        else
            save();
    }

    function showLoginDialog() {
        loginDialog.openEmpty();
    }

    function loginDialogFinished(result) {
        const lifetime = root.lifetime;
        if (result === null || result === undefined || !lifetime.alive)
            return;
        AuthCubit.requestLogin(result.username, result.password, () => {
            if (!lifetime.alive)
                return;
            if (AuthCubit.kind === "AuthAuthenticated")
                Messenger.showSnackBar("Logged in successfully as " + AuthCubit.username);
            else if (AuthCubit.kind === "AuthError")
                Messenger.showSnackBar(AuthCubit.message);
        });
    }

    objectName: "settingsScreen"
    title: "Settings"
    iconName: "build"

    Component.onDestruction: root.lifetime.alive = false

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
                title: root.authenticated ? "Log out" : "Log in"
                badge: !root.authenticated || AuthCubit.username.length === 0 ? "⚠️ Not logged in" : ""
                enabled: AuthCubit.kind !== "AuthLoading" && SettingsCubit.serverURL.length > 0
                onClicked: root.authenticated ? AuthCubit.requestLogout() : root.showLoginDialog()
            }

            ListRow {
                objectName: "serverRow"
                Layout.fillWidth: true
                title: "Home server URL"
                badge: SettingsCubit.serverURL.length === 0 ? "⚠️ Not set" : ""
                subtitle: SettingsCubit.serverURL.length === 0 ? root.sampleUrl : SettingsCubit.serverURL
                onClicked: root.showServerUrlDialog(SettingsCubit.serverURL)
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: 56

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 10

                    Text {
                        text: "Server version:"
                        color: Theme.onSurface
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }

                    TagBadge {
                        objectName: "serverVersionBadge"
                        readonly property bool loaded: ServerStatusCubit.kind === "ServerStatusLoaded"
                        text: !loaded ? "Disconnected"
                              : ServerStatusCubit.version !== undefined ? ServerStatusCubit.version : "Unknown"
                        textColor: loaded ? Theme.primary : Theme.onErrorContainer
                        backgroundColor: loaded ? Theme.secondaryContainer : Theme.errorContainer
                    }

                    Item { Layout.fillWidth: true }
                }
            }

            ListRow {
                objectName: "discordRow"
                Layout.fillWidth: true
                title: "Enable Discord RPC"
                chevron: false
                onClicked: SettingsCubit.requestDiscordRPCEnabled(!SettingsCubit.discordRPCEnabled)
                trailing: AppSwitch {
                    id: discordSwitch
                    objectName: "discordSwitch"
                    focusPolicy: Qt.NoFocus
                    checked: SettingsCubit.discordRPCEnabled
                    onToggled: {
                        SettingsCubit.requestDiscordRPCEnabled(checked);
                        checked = Qt.binding(() => SettingsCubit.discordRPCEnabled);
                    }
                }
            }

            ListRow {
                objectName: "soundRow"
                Layout.fillWidth: true
                title: "Don't play sound"
                chevron: false
                onClicked: SettingsCubit.requestDummySoundEnabled(!SettingsCubit.dummySoundEnabled)
                trailing: AppSwitch {
                    id: soundSwitch
                    objectName: "soundSwitch"
                    focusPolicy: Qt.NoFocus
                    checked: SettingsCubit.dummySoundEnabled
                    onToggled: {
                        SettingsCubit.requestDummySoundEnabled(checked);
                        checked = Qt.binding(() => SettingsCubit.dummySoundEnabled);
                    }
                }
            }

            ListRow {
                objectName: "legalRow"
                Layout.fillWidth: true
                title: "Show legal"
                onClicked: SettingsCubit.requestHasAcceptedEula(false)
            }

            ListRow {
                objectName: "aboutRow"
                Layout.fillWidth: true
                title: "About"
                onClicked: aboutDialog.open()
            }

            Text {
                objectName: "tagline"
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.bottomMargin: 32
                text: "Orvelle everything... except for this beta\nv" + AppInfo.version
                color: Theme.bodySmallColor
                font.pixelSize: Theme.bodySmallSize
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.3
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
