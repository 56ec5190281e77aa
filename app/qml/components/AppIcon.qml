import QtQuick
import Orvelle

// A vector icon from the icon set, drawn at the screen's pixel density into an image: one texture
// from the shared atlas, the same on every scene graph back end.
Item {
    id: root

    property string name
    property color color: Theme.onSurface
    property real size: 24
    property real strokeWidth: 2
    // The path filled rather than stroked.
    property bool filled: false

    implicitWidth: size
    implicitHeight: size

    Image {
        readonly property int pixels: Math.ceil(root.size * Screen.devicePixelRatio)

        anchors.centerIn: parent
        width: root.size
        height: root.size
        sourceSize.width: pixels
        sourceSize.height: pixels
        // The colour without its "#", which would start the address's fragment.
        source: root.name === "" ? "" : "image://icon/" + (root.filled ? "fill" : root.strokeWidth) + "/" + String(root.color).substring(1)
                                         + "/" + Qt.btoa(Icons.path(root.name))
        smooth: true
    }
}
