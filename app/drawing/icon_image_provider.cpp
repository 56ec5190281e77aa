/*
 * Turns an icon id into an SVG document and draws that into an image. The id is split at its first
 * two slashes into paint mode, colour and path, and each part is checked before the document is
 * built. An id that fails a check, or an SVG the renderer refuses, gives a fully transparent image
 * of the size asked for.
 */
#include "app/drawing/icon_image_provider.h"

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QSvgRenderer>

namespace orvelle {

namespace {

constexpr int gridSize = 24; // the icons' own coordinates

// Path data holds only numbers, separators and command letters; anything else is refused rather
// than placed into the document.
bool isPathData(const QByteArray &data) {
    for (const char c : data) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             c == ' ' || c == ',' || c == '.' || c == '-' || c == '+' || c == '\n' ||
                             c == '\t';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

IconImageProvider::IconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    const QSize out(requestedSize.width() > 0 ? requestedSize.width() : gridSize,
                    requestedSize.height() > 0 ? requestedSize.height() : gridSize);
    // Set ahead of the checks, so a refused id still reports its size; a missing width or height
    // becomes 24.
    if (size)
        *size = out;
    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // <stroke or "fill">/<color as hex without "#">/<base64 path>; base64 may itself hold "/".
    const int first = id.indexOf(u'/');
    const int second = first < 0 ? -1 : id.indexOf(u'/', first + 1);
    if (second < 0)
        return image;
    const bool filled = QStringView(id).left(first) == u"fill";
    bool ok = filled;
    const double stroke = filled ? 0 : id.left(first).toDouble(&ok);
    // Eight hex digits are read with alpha first: "80ff0000" is red at about half opacity.
    const QColor color(u'#' + id.mid(first + 1, second - first - 1));
    const QByteArray path = QByteArray::fromBase64(id.mid(second + 1).toLatin1());
    if (!ok || (!filled && (stroke <= 0 || stroke > gridSize)) || !color.isValid() || path.isEmpty() ||
        !isPathData(path))
        return image;

    // Colour and alpha are written as separate attributes: "80ff0000" becomes "#ff0000" with
    // opacity 0.5020.
    const QByteArray colour = color.name(QColor::HexRgb).toLatin1();
    const QByteArray alpha = QByteArray::number(color.alphaF(), 'f', 4);
    const QByteArray paint = filled ? "' fill='" + colour + "' fill-opacity='" + alpha + "' stroke='none"
                                    : "' fill='none' stroke='" + colour + "' stroke-opacity='" + alpha +
                                          "' stroke-width='" + QByteArray::number(stroke, 'f', 4) +
                                          "' stroke-linecap='round' stroke-linejoin='round";
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='" + path + paint + "'/></svg>";
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 24-unit view box is stretched over the whole image, so at 48 × 48 a stroke of 2 is 4
    // pixels wide.
    renderer.render(&painter, QRectF(0, 0, out.width(), out.height()));
    return image;
}

} // namespace orvelle
