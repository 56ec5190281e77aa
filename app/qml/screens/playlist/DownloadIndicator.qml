import QtQuick
import QtQuick.Shapes
import Orvelle

// The end of a song tile: a progress ring while its file downloads (a turning arc while the total
// size is unknown), otherwise a check mark when the file is on disk or a cloud when it is not; an
// arrow while it waits in the download queue, a warning once its download failed.
Item {
    id: root

    property bool downloading: false
    // A fraction in [0, 1], or undefined while the size is not known.
    property var progress: undefined
    property bool downloaded: false
    property bool queued: false
    property bool failed: false

    readonly property bool determinate: root.downloading && typeof root.progress === "number"
    // "remote", "downloaded", "queued", "failed", "determinate" or "indeterminate".
    readonly property string status: root.downloading ? (root.determinate ? "determinate" : "indeterminate")
                                     : root.downloaded ? "downloaded"
                                     : root.queued ? "queued"
                                     : root.failed ? "failed" : "remote"

    implicitWidth: 24
    implicitHeight: 24
    // Indicator reads as an unknown role through AT-SPI.
    Accessible.role: root.downloading ? Accessible.ProgressBar : Accessible.Graphic
    Accessible.name: root.downloading ? (root.determinate ? qsTr("Downloading %1 %").arg(Math.round(root.progress * 100))
                                                          : qsTr("Downloading"))
                     : root.downloaded ? qsTr("Downloaded")
                     : root.queued ? qsTr("Queued")
                     : root.failed ? qsTr("Download failed") : qsTr("Download")

    AppIcon {
        objectName: "downloadStatusIcon"
        anchors.centerIn: parent
        visible: !root.downloading
        name: root.status === "downloaded" ? "check"
              : root.status === "queued" ? "download"
              : root.status === "failed" ? "error_outline" : "cloud_outline"
        color: root.status === "failed" ? Theme.error : Theme.secondary
    }

    // Made only while the file downloads: a list of thousands of tiles makes none.
    Loader {
        anchors.fill: parent
        active: root.downloading
        sourceComponent: ringComponent
    }

    Component {
        id: ringComponent

        Shape {
            id: ring
            objectName: "downloadProgressRing"
            anchors.fill: parent
            // Antialiased like the icons: a multisampled layer on the GPU, the renderer itself in software.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            layer.smooth: true

            // While the size is unknown: an arc that keeps turning and breathing.
            property real spin
            property real sweep

            ShapePath {
                strokeColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.24)
                strokeWidth: 2
                fillColor: "transparent"
                PathAngleArc {
                    centerX: 12
                    centerY: 12
                    radiusX: 11
                    radiusY: 11
                    startAngle: 0
                    sweepAngle: 360
                }
            }

            ShapePath {
                strokeColor: Theme.primary
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 12
                    centerY: 12
                    radiusX: 11
                    radiusY: 11
                    startAngle: root.determinate ? -90 : ring.spin - 90
                    sweepAngle: root.determinate ? Math.max(0, Math.min(1, root.progress)) * 360 : ring.sweep
                }
            }

            NumberAnimation on spin {
                running: !root.determinate
                from: 0
                to: 360
                duration: 1100
                loops: Animation.Infinite
            }

            SequentialAnimation on sweep {
                running: !root.determinate
                loops: Animation.Infinite
                NumberAnimation { from: 40; to: 260; duration: 700; easing.type: Easing.InOutCubic }
                NumberAnimation { from: 260; to: 40; duration: 700; easing.type: Easing.InOutCubic }
            }
        }
    }
}
