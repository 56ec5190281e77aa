import QtQuick
import QtQuick.Controls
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

    function sync() {
        const wanted = root.entries || [];
        let common = 0;
        while (common < wanted.length && root.baseDepth + common < root.depth) {
            const item = root.get(root.baseDepth + common, StackView.ForceLoad);
            if (!item || item.pageKey !== wanted[common].key)
                break;
            ++common;
        }
        const animate = root.depth > 0;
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
            root.push(Router.pageUrl(entry.page), properties,
                      first || i < wanted.length - 1 ? StackView.Immediate : StackView.PushTransition);
        }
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
