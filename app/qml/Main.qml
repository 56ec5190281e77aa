import QtQuick
import QtQuick.Controls.Material

Item {
    id: root

    Material.theme: Material.Dark

    Rectangle {
        anchors.fill: parent
        color: root.Material.backgroundColor
    }
}
