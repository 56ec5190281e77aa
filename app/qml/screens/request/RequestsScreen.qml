import QtQuick

import "../../components"

// Music requests. The form comes with the requests screen's own change; until then the page is
// empty.
AppPage {
    objectName: "requestsScreen"
    title: qsTr("Request")
    iconName: "mail"
}
