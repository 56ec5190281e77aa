import QtQuick

// A picker location that lacks the id it needs.
MessagePage {
    objectName: "noIdPage"
    message: qsTr("No ID")
}
