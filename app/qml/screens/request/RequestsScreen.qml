import QtQuick

import "../../components"

// The music requests tab: for now its title only; the request form is not built yet.
AppPage {
    objectName: "requestsScreen"
    title: qsTr("Request")
    iconName: "mail"
}
