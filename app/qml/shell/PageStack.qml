import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvelle

// Shows a router page stack: after every change of `entries` it pops to the longest common part
// and pushes the rest, so pages that stay keep their state. Each page is made with its entry's
// `properties` (its parameters, declared by the page as required properties) and what the stack
// itself needs of every AppPage: `pageKey`, `location`, `fullscreenDialog`. Full-screen dialog
// pages rise from the bottom, other pages come in from the right.
StackView {
    id: root

    property var entries: []
    // Items below the first entry that the stack keeps (the tab shell in the window's stack).
    property int baseDepth: 0
    property bool dialogTransition: false
    property bool ready: false
    // What had the keyboard focus when each page was covered by the next one, by the covered page's
    // index: the row or control that opened it, which gets the focus back when the page shows again.
    property var _openers: []

    // True when `item` lies inside `outer` (or is it).
    function _within(item, outer) {
        for (let i = item; i; i = i.parent) {
            if (i === outer)
                return true;
        }
        return false;
    }

    // A page just shown takes the keyboard focus, so it is never left on a page gone or hidden.
    // Opened from the keyboard, its first control (a page's first row) takes it with its focus ring
    // once the page has come in and built its rows; opened with the pointer, the page keeps it and
    // the Tab key goes on from there.
    function _focusNewPage(page, keyboard) {
        page.forceActiveFocus(Qt.OtherFocusReason);
        if (!keyboard)
            return;
        root._waitingForFirst = page;
        if (!root.busy)
            firstControlLater.restart();
    }

    property Item _waitingForFirst: null

    function _focusFirstControl() {
        const page = root._waitingForFirst;
        root._waitingForFirst = null;
        // Not when the person has moved the focus meanwhile, nor when the page has given it to a
        // part of its own choosing.
        if (!page || page !== root.currentItem || root.Window.activeFocusItem !== page)
            return;
        const appPage = page as AppPage;
        const first = appPage ? appPage.firstFocusItem() : null;
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason);
    }

    // A list makes its rows when it is next laid out, after the push.
    Timer {
        id: firstControlLater
        interval: 0
        onTriggered: root._focusFirstControl()
    }

    onBusyChanged: if (!busy && root._waitingForFirst) firstControlLater.restart()

    // The page shown again after a pop: back to what opened the page above it while that is still
    // shown, with its focus ring when it had been reached with the keyboard.
    function _focusRevealed(page, opener) {
        if (opener && opener.item && opener.item.visible && root._within(opener.item, page)) {
            const reason = opener.keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason;
            opener.item.forceActiveFocus(reason);
            // The page's focus scope may have handed it the focus already, for no reason of ours.
            if (opener.item.focusReason !== undefined)
                opener.item.focusReason = reason;
        } else {
            root._focusNewPage(page, opener !== null && opener.keyboard);
        }
    }

    function sync() {
        const wanted = root.entries || [];
        // Only a stack on screen moves the focus, and only when it had the focus or none was left.
        const focused = root.Window.activeFocusItem;
        // Read before the pages move: the item loses its focus reason with the focus.
        const control = focused as T.Control;
        const keyboard = !!control && control.visualFocus;
        const moveFocus = root.visible && root.depth > 0
                          && (!focused || !focused.visible || root._within(focused, root));
        let common = 0;
        while (common < wanted.length && root.baseDepth + common < root.depth) {
            const item = root.get(root.baseDepth + common, StackView.ForceLoad);
            if (!item || item.pageKey !== wanted[common].key)
                break;
            ++common;
        }
        const animate = root.depth > 0;
        const depthBefore = root.depth;
        if (root.baseDepth + common < root.depth) {
            const top = root.get(root.depth - 1, StackView.DontLoad);
            root.dialogTransition = !!(top && top.fullscreenDialog);
            const keep = root.baseDepth + common;
            if (keep === 0)
                root.clear(StackView.Immediate);
            else
                root.pop(root.get(keep - 1), common === wanted.length && animate ? StackView.PopTransition
                                                                                 : StackView.Immediate);
        }
        for (let i = common; i < wanted.length; ++i) {
            root.dialogTransition = !!wanted[i].fullscreenDialog;
            const first = root.depth === 0;
            const entry = wanted[i];
            const properties = Object.assign({
                "pageKey": entry.key,
                "location": entry.location,
                "fullscreenDialog": entry.fullscreenDialog
            }, entry.properties);
            if (!first) {
                const covered = root.get(root.depth - 1, StackView.DontLoad);
                root._openers[root.depth - 1] = focused && covered && root._within(focused, covered)
                                                ? { "item": focused, "keyboard": keyboard }
                                                : null;
            }
            root.push(Router.pageUrl(entry.page), properties,
                      first || i < wanted.length - 1 ? StackView.Immediate : StackView.PushTransition);
        }
        const pushed = common < wanted.length;
        const opener = root.depth > 0 ? root._openers[root.depth - 1] ?? null : null;
        root._openers.length = Math.max(0, root.depth - 1);
        if (!moveFocus || !root.currentItem)
            return;
        if (pushed)
            root._focusNewPage(root.currentItem, keyboard);
        else if (root.depth < depthBefore)
            root._focusRevealed(root.currentItem, opener);
    }

    onEntriesChanged: if (ready) sync()
    Component.onCompleted: {
        ready = true;
        sync();
    }

    pushEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
            NumberAnimation {
                property: root.dialogTransition ? "y" : "x"
                from: root.dialogTransition ? root.height * 0.25 : root.width * 0.15
                to: 0
                duration: 250
                easing.type: Easing.OutCubic
            }
        }
    }
    pushExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 250 }
    }
    popEnter: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 200 }
    }
    popExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
            NumberAnimation {
                property: root.dialogTransition ? "y" : "x"
                from: 0
                to: root.dialogTransition ? root.height * 0.25 : root.width * 0.15
                duration: 200
                easing.type: Easing.InCubic
            }
        }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit
}
