import QtQuick
import Orvelle

// The cover as the label of a record that turns while the song plays. The turning part (cover
// and grooves) is drawn once into a texture; each frame one shader pass turns it and lays the
// fixed top and the light band over it, so a frame costs one quad. Without shaders the record
// draws itself as one picture a frame, without the light. The ticker runs only while something
// can move.
Item {
    id: root

    property url coverSource
    property color effectColor: Theme.playerOnCover
    property bool isPlaying: false
    property bool spin: false
    property bool gold: false
    // False stops the ticker (the record is not on screen).
    property bool active: true

    readonly property real side: Math.min(width, height)
    readonly property alias rotationTurns: motion.rotation
    readonly property alias speed: motion.speed
    readonly property alias ticking: ticker.running
    // The software scene graph draws no shaders.
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software

    VinylMotion {
        id: motion
        isPlaying: root.isPlaying
        spin: root.spin
    }

    // Thirty frames a second are plenty for a turning record and halve what it costs against
    // following every frame of the screen; each step is as long as the time that passed.
    Timer {
        id: ticker

        property real last: 0

        interval: 33
        repeat: true
        running: root.active && motion.moving
        onRunningChanged: last = Date.now()
        onTriggered: {
            const now = Date.now();
            // A step after a long stall does not throw the record round.
            motion.tick(Math.min(Math.max(0, now - last) / 1000, 0.1));
            last = now;
        }
    }

    // With shaders the turning part is drawn once into a texture that the shader turns.
    Item {
        id: turning
        objectName: "vinylTurning"
        anchors.centerIn: parent
        width: root.side
        height: root.side
        visible: root.shaders

        RoundImage {
            anchors.centerIn: parent
            width: parent.width * 0.88
            height: width
            radius: -1
            source: root.shaders ? root.coverSource : ""
        }

        Image {
            anchors.fill: parent
            source: root.shaders ? "qrc:/Orvelle/assets/vinyl/vinyl-spinning.png" : ""
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
    }

    // Without shaders one picture a frame, the turning part turned under the fixed top off the UI
    // thread: the scene graph copies it and repaints only the record's square.
    TurningRecord {
        objectName: "vinylRecord"
        anchors.centerIn: parent
        width: root.side
        height: root.side
        visible: !root.shaders
        coverSource: root.shaders ? "" : root.coverSource
        groovesSource: root.shaders ? "" : "qrc:/Orvelle/assets/vinyl/vinyl-spinning.png"
        topSource: root.shaders ? "" : "qrc:/Orvelle/assets/vinyl/vinyl-static.png"
        angle: root.shaders ? 0 : motion.rotation * 360
    }

    Image {
        id: staticImage
        anchors.centerIn: parent
        width: root.side
        height: root.side
        visible: false
        source: root.shaders ? "qrc:/Orvelle/assets/vinyl/vinyl-static.png" : ""
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
        // Drawn at its own size and never turned, it needs no filtering in the shader.
        smooth: false
    }

    Image {
        id: effectImage
        width: root.side
        height: root.side
        source: root.shaders ? "qrc:/Orvelle/assets/vinyl/vinyl-effect.png" : ""
        sourceSize.width: width
        sourceSize.height: height
        smooth: true
        visible: false
    }

    ShaderEffectSource {
        id: turningTexture
        sourceItem: root.shaders ? turning : null
        hideSource: true
        smooth: true
        visible: false
    }

    ShaderEffect {
        objectName: "vinylEffect"
        anchors.centerIn: parent
        width: root.side
        height: root.side
        visible: root.shaders

        readonly property real angle: motion.rotation * 2 * Math.PI
        readonly property point turn: Qt.point(Math.cos(angle), Math.sin(angle))
        readonly property color tint: root.gold ? Theme.playerGoldEffect : root.effectColor
        readonly property ShaderEffectSource turning: turningTexture
        readonly property Image light: effectImage
        readonly property Image fixedTop: staticImage

        fragmentShader: "shaders/vinyl.frag.qsb"
    }
}
