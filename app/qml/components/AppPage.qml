import QtQuick
import QtQuick.Controls
import Orvelle

// A page of a page stack: an app bar and the body below it. A page's own parameters are
// required properties of the page; the page stack sets these three for every page.
FocusScope {
    id: root

    // The router's key of this page, for removing it.
    property string pageKey
    // The location the page shows; empty for a page that is not a location.
    property string location
    property bool fullscreenDialog: false
    property alias title: bar.title
    property alias iconName: bar.iconName
    property alias actions: bar.actions
    property alias appBar: bar
    // Pages above the first of their stack go back; full-screen dialogs close instead.
    property bool backAllowed: StackView.index > 0
    default property alias body: bodyArea.data

    // The first control of the page's body in the Tab order (its first row), or null when the body
    // has none; the page stack gives it the focus when the page is opened.
    function firstFocusItem(): Item {
        const first = bodyArea.nextItemInFocusChain(true);
        for (let i = first; i; i = i.parent) {
            if (i === bodyArea)
                return first;
        }
        return null;
    }

    // A screen reader names the page by its title.
    Accessible.role: Accessible.Pane
    Accessible.name: root.title

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    AppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        leading: !root.backAllowed ? "" : (root.fullscreenDialog ? "close" : "back")
        onLeadingClicked: Router.pop()
    }

    Item {
        id: bodyArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
    }
}
