import QtQuick
import Orvelle

// Keeps the terms of use over everything until they are accepted: right after the first frame
// when they were never accepted, and again whenever the acceptance is withdrawn.
Item {
    id: root

    default property alias content: holder.data
    property bool firstFramePending: false
    property string termsKey

    function showEulaScreen() {
        // One terms page at a time: a second would have to be accepted twice.
        if (root.termsKey.length > 0 && Router.hasPage(root.termsKey))
            return;
        root.termsKey = Router.pushPage("EulaScreen", {}, true, false);
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Connections {
        target: root.Window.window
        enabled: root.firstFramePending
        function onFrameSwapped() {
            root.firstFramePending = false;
            if (!SettingsCubit.hasAcceptedEula)
                root.showEulaScreen();
        }
    }

    Connections {
        target: SettingsCubit
        function onStateChanged() {
            if (!SettingsCubit.hasAcceptedEula && !root.firstFramePending)
                root.showEulaScreen();
        }
    }

    Component.onCompleted: root.firstFramePending = !SettingsCubit.hasAcceptedEula
}
