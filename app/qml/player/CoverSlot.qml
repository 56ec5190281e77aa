import QtQuick
import Orvelle

// One image of the cover background, drawn by the blur shader.
ShaderEffect {
    id: slot

    property url url
    property real radius: 0
    property real zoom: 1
    property real strength: 0
    property real topBand: 0
    property real bottomBand: 0
    // Laid over the picture where it is painted without shaders.
    property color veil: "transparent"
    readonly property bool pictureShown: picture.item !== null && (picture.item as RoundImage).loaded

    readonly property Image source: image
    readonly property size itemSize: Qt.size(width, height)
    readonly property size coverSize: Qt.size(Math.max(1, image.implicitWidth), Math.max(1, image.implicitHeight))
    readonly property real edgeIntensity: 0.2

    opacity: 0
    visible: opacity > 0 && image.status === Image.Ready
    fragmentShader: "shaders/coverblur.frag.qsb"

    // The software scene graph draws no shaders: there the cover shows unblurred, clipped to the
    // card's corners.
    Loader {
        id: picture
        anchors.fill: parent
        active: GraphicsInfo.api === GraphicsInfo.Software
        sourceComponent: RoundImage {
            source: slot.url
            radius: slot.radius
            zoom: slot.zoom
            veil: slot.veil
        }
    }

    Image {
        id: image
        source: slot.url
        sourceSize.width: 512
        sourceSize.height: 512
        visible: false
        smooth: true
    }
}
