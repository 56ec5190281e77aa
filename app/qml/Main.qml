import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvelle

// The root app: dark Material colours from the theme, the window's page stack with the tab shell
// at its bottom (inside the terms gate), and the snack bar above everything.
FocusScope {
    id: root

    // What the tab shell takes at the window's bottom (the tab bar, the mini player).
    property real shellBottomReach: 80
    // The full player's bar while the full player is open, else 0.
    property real shellTopReach: 0

    objectName: "root"
    focus: true

    Material.theme: Material.Dark
    Material.accent: Theme.primary
    Material.primary: Theme.appBarBackground
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    PageStack {
        id: windowStack
        objectName: "windowStack"
        anchors.fill: parent
        baseDepth: 1
        entries: Router.windowPages
        focus: true
        initialItem: Component {
            EulaCheckWrapper {
                objectName: "eulaCheckWrapper"

                ScaffoldWithNavBar {
                    id: scaffold
                    objectName: "scaffold"
                    anchors.fill: parent

                    Binding {
                        target: root
                        property: "shellBottomReach"
                        value: scaffold.bottomReach
                    }
                    Binding {
                        target: root
                        property: "shellTopReach"
                        value: scaffold.playerTopReach
                    }
                }
            }
        }
    }

    SnackBar {
        id: snackBar

        readonly property bool overShell: Router.windowPages.length === 0

        anchors.left: parent.left
        anchors.right: parent.right
        // Over the full player below its top bar, where it hides part of the record and none of
        // the texts and controls at the bottom; elsewhere above the tab bar and the mini player,
        // unless a page lies over the whole window.
        y: snackBar.overShell && root.shellTopReach > 0
           ? root.shellTopReach + 8
           : root.height - snackBar.height - (snackBar.overShell ? root.shellBottomReach : 0) - 16
        z: 10
    }

    Connections {
        target: Messenger
        function onSnackBarRequested(text, durationMs) {
            snackBar.show(text, durationMs);
        }
    }

    // The player's keys, wherever the focus is, unless what has it takes the key itself: Space
    // where no text field or button uses it, the media keys, Ctrl+Left and Ctrl+Right.
    Keys.onPressed: event => {
        if (!MusicPlayerCubit.hasSong)
            return;
        const ctrl = event.modifiers === Qt.ControlModifier;
        if ((event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier)
                || event.key === Qt.Key_MediaPlay || event.key === Qt.Key_MediaTogglePlayPause) {
            MusicPlayerCubit.requestTogglePlayPause();
        } else if (event.key === Qt.Key_MediaPause) {
            if (MusicPlayerCubit.isPlaying)
                MusicPlayerCubit.requestTogglePlayPause();
        } else if (event.key === Qt.Key_MediaNext || (ctrl && event.key === Qt.Key_Right)) {
            MusicPlayerCubit.requestNext();
        } else if (event.key === Qt.Key_MediaPrevious || (ctrl && event.key === Qt.Key_Left)) {
            MusicPlayerCubit.requestPrevious();
        } else {
            return;
        }
        event.accepted = true;
    }

    // A library change that did nothing says why, whichever sheet or picker asked for it.
    Connections {
        target: PlaylistsCubit
        function onChangeFailed(text) {
            Messenger.showSnackBar(text);
        }
    }

    // The back control: Escape, the Back key and the mouse's back button.
    Keys.onEscapePressed: Router.pop()
    Keys.onBackPressed: Router.pop()
    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: Router.pop()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: Router.pop()
    }

    // The platform's Quit key (Ctrl+Q on Linux desktops), wherever the focus is.
    Shortcut {
        objectName: "quitShortcut"
        sequences: [StandardKey.Quit]
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
}
