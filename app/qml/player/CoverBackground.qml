import QtQuick

// The cover behind the player card: it covers the card, is zoomed about its centre and blurred at
// its edges, and cross-fades when the image (told apart by its address) changes. Everything is
// drawn into one texture at half resolution with the fill under it and the veil over it, which is
// redrawn only when the card or the image changes: a record turning over it costs one texture
// draw per frame.
Item {
    id: root

    property url source
    property real zoom: 1
    property real strength: 0
    property real topBand: 0
    property real bottomBand: 0
    property real radius: 0
    property int fadeMs: 300
    // Under the image (seen until it loads and at the corners' edges), and the black veil over it.
    property color fillColor: "black"
    property real veilOpacity: 0
    // While the card moves the layer is redrawn every frame: it then works at a quarter of the
    // size, at rest at half.
    property bool moving: false
    readonly property int reduction: !shaders ? 1 : moving ? 4 : 2
    // The opaque picture of the full player is drawn once ahead, hidden, so that its first showing
    // compiles nothing.
    property bool warming: false
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software

    readonly property color veilColor: Qt.rgba(0, 0, 0, veilOpacity)
    // Without shaders the shown picture is painted with the veil over it, once: the record turning
    // over it then repaints one opaque picture under itself instead of the fill, picture and veil.
    readonly property bool veilBaked: !shaders && !fading && (front === 0 ? slotA : slotB).pictureShown

    // The slot that shows the current image; the other fades out.
    property int front: 0
    property bool started: false

    function show(url) {
        if (!started) {
            started = true;
            slotA.url = url;
            slotA.opacity = 1;
            front = 0;
            return;
        }
        const incoming = front === 0 ? slotB : slotA;
        const outgoing = front === 0 ? slotA : slotB;
        if (String(outgoing.url) === String(url))
            return;
        incoming.url = url;
        front = front === 0 ? 1 : 0;
        fadeIn.target = incoming;
        fadeOut.target = outgoing;
        fadeIn.restart();
        fadeOut.restart();
    }

    onSourceChanged: show(source)
    Component.onCompleted: {
        show(source);
        settled = still;
    }

    NumberAnimation {
        id: fadeIn
        property: "opacity"
        to: 1
        duration: root.fadeMs
    }
    NumberAnimation {
        id: fadeOut
        property: "opacity"
        to: 0
        duration: root.fadeMs
    }

    // Drawn reduced and shown enlarged: a blurred picture loses little by it.
    Item {
        id: half
        width: root.width / root.reduction
        height: root.height / root.reduction
        // The software scene graph draws no shaders (and nothing blurred to reduce): there it is
        // drawn directly at full size.

        Rectangle {
            anchors.fill: parent
            radius: root.radius / root.reduction
            color: root.fillColor
        }

        CoverSlot {
            id: slotA
            objectName: "coverSlotA"
            anchors.fill: parent
            veil: root.veilBaked ? root.veilColor : "transparent"
            z: root.front === 0 ? 1 : 0
            radius: root.radius / root.reduction
            zoom: root.zoom
            strength: root.strength / root.reduction
            topBand: root.topBand
            bottomBand: root.bottomBand
        }
        CoverSlot {
            id: slotB
            objectName: "coverSlotB"
            anchors.fill: parent
            veil: root.veilBaked ? root.veilColor : "transparent"
            z: root.front === 1 ? 1 : 0
            radius: root.radius / root.reduction
            zoom: root.zoom
            strength: root.strength / root.reduction
            topBand: root.topBand
            bottomBand: root.bottomBand
        }

        Rectangle {
            objectName: "playerVeil"
            anchors.fill: parent
            z: 2
            visible: !root.veilBaked
            radius: root.radius / root.reduction
            color: root.veilColor
        }
    }

    ShaderEffectSource {
        id: cache
        sourceItem: root.shaders ? half : null
        hideSource: true
        smooth: true
        visible: false
    }

    // At rest the card lies on whole pixels: the reduced picture is enlarged once into a texture
    // of the card's size, which each frame then copies pixel for pixel, without filtering.
    readonly property bool fading: fadeIn.running || fadeOut.running
    readonly property bool still: !moving && !fading
    // A moment after the card comes to rest, so that the frame that redraws the picture at rest
    // does not also enlarge it.
    property bool settled: false
    readonly property bool sharp: shaders && settled && still

    onStillChanged: {
        settled = false;
        if (still)
            settle.restart();
    }

    Timer {
        id: settle
        interval: 100
        onTriggered: root.settled = root.still
    }

    Item {
        id: enlarged
        width: root.width
        height: root.height
        visible: root.sharp

        ShaderEffect {
            anchors.fill: parent
            blending: false
            readonly property ShaderEffectSource source: cache
        }
    }

    ShaderEffectSource {
        id: sharpCache
        sourceItem: root.sharp ? enlarged : null
        hideSource: true
        smooth: false
        visible: false
    }

    // One pixel of the picture as the full player draws it, from either texture, under the
    // picture itself.
    ShaderEffect {
        readonly property ShaderEffectSource source: cache

        anchors.centerIn: parent
        width: 1
        height: 1
        visible: root.shaders && root.warming
        blending: false
    }
    ShaderEffect {
        readonly property ShaderEffectSource source: sharpCache

        anchors.centerIn: parent
        width: 1
        height: 1
        visible: root.sharp && root.warming
        blending: false
    }

    // Without rounded corners the picture is opaque: drawn without blending, it hides whatever
    // lies under the full player from the scene graph's depth test.
    ShaderEffect {
        anchors.fill: parent
        visible: root.shaders
        blending: root.radius > 0
        readonly property ShaderEffectSource source: root.sharp ? sharpCache : cache
    }
}
