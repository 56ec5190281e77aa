import QtQuick

// A library folder location without a folder id.
MessagePage {
    objectName: "invalidLinkPage"
    message: qsTr("Invalid link.")
}
