import QtQuick

import "../../components"

// The song search. The search itself comes with the search screen's own change; until then the
// page is empty.
AppPage {
    objectName: "searchScreen"
    title: qsTr("Search")
    iconName: "search"
}
