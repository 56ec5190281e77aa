import QtQuick
import QtQuick.Layouts
import Orvelle

// The tab shell: the current branch's page stack above the tab bar. Each branch keeps its pages
// while another is shown and is built when first shown. The player panel lies over both.
Item {
    id: root

    // The full player hides everything under it, which then need not be drawn.
    readonly property bool playerCoversWindow: (playerLoader.item as MusicPlayer)?.coversWindow ?? false
    // The band at the bottom that the tab bar and the mini player take, for the snack bar.
    readonly property real bottomReach: Math.max(navBar.visible ? navBar.height : 0,
                                                 (playerLoader.item as MusicPlayer)?.miniPlayerReach ?? 0)
    // The full player's bar at the top while it is open, 0 otherwise; the snack bar goes below it.
    readonly property real playerTopReach: (playerLoader.item as MusicPlayer)?.fullPlayerTopReach ?? 0

    // Selecting the shown tab again takes its branch back to its root page.
    function onTap(index) {
        Router.goBranch(index, index === Router.currentBranch);
    }

    // The platform's Find key, from any tab: the search tab, with its field ready for typing.
    function find() {
        const index = Router.tabs.findIndex(tab => tab.location === "/search");
        Router.goBranch(index);
        const loader = branchLoaders.itemAt(index);
        const stack = loader ? loader.item : null;
        const page = stack ? stack.currentItem : null;
        if (page && typeof page.find === "function")
            page.find();
    }

    Shortcut {
        objectName: "findShortcut"
        sequences: [StandardKey.Find]
        context: Qt.WindowShortcut
        // Not while a page lies over the tab shell (the picker, the terms).
        enabled: Router.windowPages.length === 0
        onActivated: root.find()
    }

    ExpiredLoginBanner {
        id: expiredLogin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: implicitHeight
    }

    StackLayout {
        id: branches
        objectName: "branches"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: expiredLogin.bottom
        anchors.bottom: navBar.top
        currentIndex: Router.currentBranch
        // Under the full player it is neither drawn nor reached by the keyboard.
        visible: !root.playerCoversWindow

        Repeater {
            id: branchLoaders
            model: Router.tabs.length

            Loader {
                id: branch

                required property int index
                readonly property var pages: Router.branches[index]

                objectName: "branch" + index
                active: false
                // Once built a branch stays, with its pages, for the life of the shell.
                onPagesChanged: if (pages.length > 0) active = true
                Component.onCompleted: if (pages.length > 0) active = true

                sourceComponent: PageStack {
                    entries: branch.pages
                    focus: true
                }
            }
        }
    }

    NavBar {
        id: navBar
        objectName: "navBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: Router.currentBranch
        visible: !root.playerCoversWindow
        onTapped: index => root.onTap(index)
    }

    // The panel is the largest part of the interface and shows nothing before a song: it is
    // built after the first page is on screen, a little in each frame's idle time.
    Loader {
        id: playerLoader
        objectName: "playerLoader"
        anchors.fill: parent
        asynchronous: true
        sourceComponent: MusicPlayer {
            objectName: "musicPlayer"
        }
    }

    // The connection to Discord presence lives exactly as long as the shell.
    Component.onCompleted: DiscordPresence.connectOnce()
    Component.onDestruction: DiscordPresence.release()
}
