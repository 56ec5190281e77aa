#pragma once

#include <QQuickImageProvider>

namespace orvelle {

// Draws the outline icons into plain images ("image://icon/<stroke>/<hex colour>/<base64 path>", sized
// by the Image's sourceSize; "fill" in place of the stroke width fills the path instead), so an icon
// costs the scene graph one texture from the shared atlas rather than a shape and an offscreen layer of its
// own. Same icon, colour and size: drawn once.
class IconImageProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "icon";

    IconImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace orvelle
