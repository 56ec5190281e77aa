import QtQuick

import "../../components"

// The search tab: for now its title only; the search field and results are not built yet.
AppPage {
    objectName: "searchScreen"
    title: qsTr("Search")
    iconName: "search"
}
