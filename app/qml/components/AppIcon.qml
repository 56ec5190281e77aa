pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Orvelle

import "Icons.js" as Icons

// A vector icon from the icon set, sharp at every scale.
Item {
    id: root

    property string name
    property color color: Theme.onSurface
    property real size: 24
    property real strokeWidth: 2

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        // The software renderer antialiases shapes itself; on the GPU a multisampled layer does it.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            scale: Qt.size(root.size / 24, root.size / 24)
            strokeColor: root.color
            strokeWidth: root.strokeWidth * root.size / 24
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: Icons.path(root.name) }
        }
    }
}
