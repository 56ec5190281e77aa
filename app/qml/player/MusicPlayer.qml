import QtQuick
import QtQuick.Controls
import Orvelle

// The player panel over every tab. Hidden until the first song starts, it slides up as a card
// above the tab bar (the mini player); a click, a drag up, Enter or Space expands it into the
// full player, which the close button, a drag down or Escape collapses. Both forms show the
// cover blurred behind them on its dominant colour. It reads the player's state only: the
// position reaches the seek bar alone.
Item {
    id: root

    // The raw controller values, 0…1.
    property real enterValue: 0
    property real expandValue: 0
    // Whether the expand value last ran forward; a drag keeps the curve of the last run.
    property bool expandForward: false
    // The window's bottom safe-area inset (none on the desktop).
    property real bottomInset: 0
    property bool hadSong: false
    // Player states count from the panel's completion on.
    property bool started: false
    // The last collapse came from the keyboard, which then stays on the card.
    property bool closedByKey: false
    // Player states the panel was rebuilt from; a test counts them.
    property int buildCount: 0

    readonly property real slide: 1 - Curves.easeOutCirc(enterValue)
    readonly property real fade: Curves.easeOut(enterValue)
    readonly property real t: expandForward && expandValue > 0 && expandValue < 1
                              ? Curves.easeOutCubic(expandValue) : Curves.easeInOutCubic(expandValue)
    // Content layers pay off only where the scene graph redraws the whole window each frame.
    readonly property bool layers: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property bool present: MusicPlayerCubit.hasSong || enterValue > 0 || enterAnimation.running
    readonly property bool atRest: !expandAnimation.running && !gesture.active
    readonly property bool collapsed: expandValue === 0 && atRest
    readonly property bool expanded: expandValue === 1 && atRest
    readonly property real travel: Math.max(1, height - 85)
    // The full player at rest hides everything under it: the tab shell need not draw it.
    readonly property bool coversWindow: expanded && enterValue === 1
    // How far up from the panel's bottom the mini player reaches as it slides in or out (0 while
    // there is none), so that what floats over the pages can keep clear of it.
    readonly property real miniPlayerReach: present ? bottomInset + 86 + 85 * (1 - slide) : 0
    // How far down from the top the full player's bar reaches once the card is more than half
    // open (0 otherwise): what floats over it goes below that, over the record, not its texts.
    readonly property real fullPlayerTopReach: present && expandValue >= 0.5 ? fullContent.topBarHeight : 0

    // The first time the full player is drawn, the software OpenGL compiles its shaders for each
    // target and draws its layers from scratch, which takes several frames' time. So while the
    // mini player rests (its cover not fading), the full player is drawn at an opacity too low to
    // change a pixel: once through its layer as while the card moves, once directly as at rest.
    // Again when what it shows changes. The software scene graph compiles nothing and skips this.
    readonly property string warmKey: [MusicPlayerCubit.hasCover, MusicPlayerCubit.coverUrl, MusicPlayerCubit.title, MusicPlayerCubit.artist].join("\n")
    property string warmedKey: ""
    // 0: not warming; 1: through the layer; 2: directly.
    property int warmStage: 0
    property int warmFrames: 0
    readonly property bool canWarm: GraphicsInfo.api !== GraphicsInfo.Software && collapsed && present
                                    && MusicPlayerCubit.hasSong && enterValue === 1 && !enterAnimation.running
                                    && coverBackground.settled
    readonly property bool warming: warmStage > 0 && expandValue === 0

    // Runs a controller to `to`, over the share of its full time that is left.
    function run(animation, from, to, fullMs) {
        animation.stop();
        animation.from = from;
        animation.to = to;
        animation.duration = Math.round(fullMs * Math.abs(to - from));
        animation.start();
    }

    function runExpand(forward) {
        expandForward = forward;
        run(expandAnimation, expandValue, forward ? 1 : 0, forward ? 550 : 300);
    }

    function onExpandTap() {
        if (collapsed)
            runExpand(true);
    }

    function onCloseTap() {
        if (expanded)
            runExpand(false);
    }

    function warmUp() {
        if (!canWarm) {
            warmStage = 0;
        } else if (warmStage === 0 && warmKey !== warmedKey) {
            warmFrames = 0;
            warmStage = 1;
            root.Window.window.update();
        }
    }

    // Counted on swapped frames: a frame in flight when a stage begins may not show it yet.
    function onWarmFrame() {
        ++warmFrames;
        if (warmFrames === 2) {
            warmStage = 2;
        } else if (warmFrames >= 4) {
            warmStage = 0;
            warmedKey = warmKey;
            return;
        }
        root.Window.window.update();
    }

    onCanWarmChanged: warmUp()
    onWarmKeyChanged: warmUp()

    function onPlayerState() {
        if (!started)
            return;
        const hasSong = MusicPlayerCubit.hasSong;
        if (hasSong === hadSong)
            return;
        hadSong = hasSong;
        if (hasSong) {
            run(enterAnimation, enterValue, 1, 300);
        } else {
            run(enterAnimation, enterValue, 0, 300);
            if (expandValue > 0)
                runExpand(false);
        }
    }

    objectName: "musicPlayer"
    visible: present

    Component.onCompleted: {
        hadSong = MusicPlayerCubit.hasSong;
        if (hadSong)
            enterValue = 1;
        started = true;
    }

    Connections {
        target: MusicPlayerCubit
        function onStateChanged() {
            ++root.buildCount;
            root.onPlayerState();
        }
    }

    Connections {
        target: root.warmStage > 0 ? root.Window.window : null
        function onFrameSwapped() {
            root.onWarmFrame();
        }
    }

    NumberAnimation {
        id: enterAnimation
        target: root
        property: "enterValue"
    }

    NumberAnimation {
        id: expandAnimation
        target: root
        property: "expandValue"
    }

    // A collapse gives the keyboard back to the page; an expansion takes it to play/pause.
    onExpandedChanged: if (expanded)
        fullContent.takeFocus()
    onCollapsedChanged: {
        if (!collapsed)
            return;
        const hadFocus = fullContent.activeFocus;
        fullContent.focus = false;
        if (hadFocus)
            card.forceActiveFocus(closedByKey ? Qt.TabFocusReason : Qt.OtherFocusReason);
        closedByKey = false;
    }

    // Black at 20 %, 4 down, blurred over 10. Drawn in pieces: while the card is opaque the
    // middle, which it covers, is left out.
    Item {
        id: shadow

        readonly property real glowRadius: 10
        readonly property real drop: 4
        readonly property real pad: glowRadius + drop + 2
        readonly property real radius: card.radius
        readonly property real inner: radius + 1
        readonly property bool hollow: card.opacity > 0.999

        objectName: "playerShadow"
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        opacity: card.opacity
        visible: root.t < 1

        Repeater {
            model: 5

            ShaderEffect {
                required property int index
                readonly property real pad: shadow.pad
                readonly property real inner: shadow.inner
                // Top, bottom, left, right, middle.
                readonly property rect piece: [
                    Qt.rect(-pad, -pad, shadow.width + 2 * pad, pad + inner),
                    Qt.rect(-pad, shadow.height - inner, shadow.width + 2 * pad, inner + pad),
                    Qt.rect(-pad, inner, pad + inner, shadow.height - 2 * inner),
                    Qt.rect(shadow.width - inner, inner, inner + pad, shadow.height - 2 * inner),
                    Qt.rect(inner, inner, shadow.width - 2 * inner, shadow.height - 2 * inner)][index]
                readonly property size itemSize: Qt.size(width, height)
                readonly property point origin: Qt.point(x - shadow.width / 2, y - shadow.height / 2)
                readonly property size boxSize: Qt.size(shadow.width, shadow.height)
                readonly property real radius: shadow.radius
                readonly property real glowRadius: shadow.glowRadius
                readonly property real drop: shadow.drop
                readonly property color color: Theme.playerShadow

                x: piece.x
                y: piece.y
                width: piece.width
                height: piece.height
                visible: index < 4 || !shadow.hollow
                fragmentShader: "shaders/shadow.frag.qsb"
            }
        }
    }

    // Outside the card, which clips.
    FocusRing {
        x: card.x - 2
        y: card.y - 2
        width: card.width + 4
        height: card.height + 4
        anchors.fill: undefined
        radius: card.radius + 2
        shown: card.visualFocus
        z: 1
    }

    // A button for the keyboard and screen readers: Space, Enter or its press action expand it.
    AbstractButton {
        id: card
        objectName: "playerCard"

        readonly property real t: root.t
        readonly property real radius: Curves.lerp(12, 0, t)

        x: Curves.lerp(10, 0, t)
        width: Curves.lerp(root.width - 20, root.width, t)
        height: Curves.lerp(85, root.height, t)
        y: root.height - (Curves.lerp(root.bottomInset + 86, 0, t) - 85 * root.slide) - height
        opacity: root.fade
        clip: true
        // While it fades in the card is one picture, so its layers do not show through each other.
        layer.enabled: enterAnimation.running
        focusPolicy: Qt.TabFocus
        text: root.t > 0 ? qsTr("Player") : qsTr("Open player")
        Accessible.role: Accessible.Button
        Accessible.name: text
        // What a screen reader says with the button, as the texts inside it are read only when
        // walked to.
        Accessible.description: !MusicPlayerCubit.hasSong ? ""
                                : MusicPlayerCubit.artist.length === 0 ? MusicPlayerCubit.title
                                : qsTr("%1 by %2").arg(MusicPlayerCubit.title).arg(MusicPlayerCubit.artist)
        Accessible.onPressAction: root.onExpandTap()
        onClicked: root.onExpandTap()
        Keys.onReturnPressed: root.onExpandTap()
        Keys.onEnterPressed: root.onExpandTap()
        Keys.onEscapePressed: event => {
            if (root.expandValue > 0) {
                root.closedByKey = root.expanded;
                root.onCloseTap();
            } else {
                event.accepted = false;
            }
        }

        CoverBackground {
            id: coverBackground
            objectName: "coverBackground"
            anchors.fill: parent
            source: MusicPlayerCubit.hasCover ? MusicPlayerCubit.coverUrl : "qrc:/Orvelle/assets/default-cover.png"
            zoom: Curves.lerp(1.2, 1.0, card.t)
            strength: 20 * Math.abs(card.t - 0.5)
            // Sharp half-way; the lower band grows over the expanded card, the upper one over
            // the collapsed card.
            bottomBand: card.t >= 0.5 ? 0.5 * 3 * (card.t - 0.33) : 0
            topBand: card.t < 0.5 ? 0.5 - card.t : 0
            radius: card.radius
            fillColor: MusicPlayerCubit.dominantColor
            moving: !root.atRest
            warming: root.warming
            veilOpacity: Math.floor(255 * (0.3 + 0.3 * card.t)) / 255
        }

        MouseArea {
            id: gesture

            property real lastY: 0
            property real pressY: 0
            property bool active: false
            // Recent (time, y) samples for the release speed.
            property var samples: []

            function velocity() {
                if (samples.length < 2)
                    return 0;
                const first = samples[0];
                const last = samples[samples.length - 1];
                const dt = (last.time - first.time) / 1000;
                return dt > 0 ? (last.y - first.y) / dt : 0;
            }

            anchors.fill: parent
            preventStealing: true

            onPressed: mouse => {
                const y = mapToItem(root, mouse.x, mouse.y).y;
                pressY = y;
                lastY = y;
                active = false;
                samples = [{ time: Date.now(), y: y }];
            }
            onPositionChanged: mouse => {
                const y = mapToItem(root, mouse.x, mouse.y).y;
                if (!active) {
                    if (Math.abs(y - pressY) < Qt.styleHints.startDragDistance)
                        return;
                    active = true;
                    expandAnimation.stop();
                    lastY = pressY;
                }
                root.expandValue = Math.min(1, Math.max(0, root.expandValue - (y - lastY) / root.travel));
                lastY = y;
                const now = Date.now();
                const kept = samples.filter(s => now - s.time <= 100);
                kept.push({ time: now, y: y });
                samples = kept;
            }
            onReleased: {
                if (!active) {
                    root.onExpandTap();
                    return;
                }
                const now = Date.now();
                const v = samples.length > 0 && now - samples[samples.length - 1].time > 100 ? 0 : velocity();
                active = false;
                if (v < -300)
                    root.runExpand(true);
                else if (v > 300)
                    root.runExpand(false);
                else
                    root.runExpand(root.expandValue > 0.5);
            }
            onCanceled: {
                if (active) {
                    active = false;
                    root.runExpand(root.expandValue > 0.5);
                }
            }
            // The wheel does not scroll the page under the card.
            onWheel: wheel => wheel.accepted = true
        }

        MiniPlayerContent {
            id: miniContent
            objectName: "miniPlayerContent"
            x: 0
            y: -50 * card.t
            width: root.width - 20
            height: 85
            visible: card.t < 1
            opacity: Math.min(1, Math.max(0, 1 - card.t))
            // The software scene graph repaints only what changed and keeps no layer's texture
            // in step with a size changed while hidden: there the content draws directly.
            layer.enabled: root.layers
            hasSong: MusicPlayerCubit.hasSong
            title: MusicPlayerCubit.title
            artist: MusicPlayerCubit.artist
            waiting: MusicPlayerCubit.processingState === "buffering"
            isPlaying: MusicPlayerCubit.isPlaying
            onPlayPause: MusicPlayerCubit.requestTogglePlayPause()
        }

        FullPlayerContent {
            id: fullContent
            objectName: "fullPlayerContent"
            x: 0
            // Laid out once at the window's size and revealed from its bottom as the card grows.
            y: card.height - root.height + 50 * (1 - card.t)
            width: root.width
            height: root.height
            visible: card.t > 0 || root.warming
            // The scene graph skips what is drawn below 0.001.
            opacity: root.warming ? 0.002 : Math.min(1, Math.max(0, card.t))
            // While the card moves the record stands still, so this layer is drawn once and only
            // moved; at rest the record turns and the layer is off.
            layer.enabled: root.layers && card.t < 1 && !(root.warming && root.warmStage === 2)
            shown: root.expanded
            hasSong: MusicPlayerCubit.hasSong
            title: MusicPlayerCubit.title
            artist: MusicPlayerCubit.artist
            waiting: MusicPlayerCubit.processingState === "buffering"
            isPlaying: MusicPlayerCubit.isPlaying
            hasCover: MusicPlayerCubit.hasCover
            coverSource: MusicPlayerCubit.coverUrl
            contrastColor: MusicPlayerCubit.contrastColor
            spinRecord: MusicPlayerCubit.spinRecord
            goldRecord: MusicPlayerCubit.goldRecord
            lightMutedColor: MusicPlayerCubit.lightMutedColor
            onClose: root.onCloseTap()
        }
    }
}
