import QtQuick
import Orvelle

// The 48 × 48 picture at the start of a library or song row. Without an album it shows the
// default folder or cover picture with square corners and loads nothing; with one it owns a cover
// state holder for as long as it is shown and shows the cover, rounded, once it is on disk.
Item {
    id: root

    property string albumId
    property bool isFolder: false
    // Made once, when first shown with an album; closed and gone with the icon.
    property ArtworkCubit artwork: null
    // Set once built, so a first album given at creation is loaded once.
    property bool ready: false

    readonly property url defaultSource: root.isFolder ? "qrc:/Orvelle/assets/default-folder.png"
                                                       : "qrc:/Orvelle/assets/default-cover.png"
    readonly property bool coverShown: root.artwork !== null && root.artwork.kind === ArtworkState.Visible

    implicitWidth: 48
    implicitHeight: 48
    Accessible.ignored: true

    // Library rows: the shared, cached default picture.
    Image {
        objectName: "leadingDefaultImage"
        anchors.fill: parent
        visible: root.albumId.length === 0
        source: visible ? root.defaultSource : ""
        sourceSize.width: 96
        sourceSize.height: 96
        fillMode: Image.PreserveAspectCrop
        asynchronous: false
        smooth: true
    }

    RoundImage {
        objectName: "leadingCoverImage"
        anchors.fill: parent
        visible: root.albumId.length > 0
        radius: 8
        source: !visible ? "" : root.coverShown ? root.artwork.fileUrl : root.defaultSource
    }

    // A row that a list reuses for another song asks for that song's album.
    function load() {
        if (!root.ready || root.albumId.length === 0)
            return;
        if (root.artwork === null)
            root.artwork = ArtworkRepository.createCubit(root);
        root.artwork.requestImage(root.albumId);
    }

    onAlbumIdChanged: root.load()
    Component.onCompleted: {
        root.ready = true;
        root.load();
    }
    Component.onDestruction: {
        if (root.artwork !== null)
            root.artwork.close();
    }
}
