#include "app/drawing/round_image.h"

#include <QPainter>
#include <QPainterPath>

namespace orvelle {

namespace {

QString localPath(const QUrl &url) {
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.scheme().isEmpty() ? url.path() : QString();
}

} // namespace

RoundImage::RoundImage(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setMipmap(true);
}

void RoundImage::setSource(const QUrl &source) {
    if (source == _source)
        return;
    _source = source;
    // Small pictures (avatars, covers) read from the resources or the cache folder; a file that
    // cannot be read leaves the box empty.
    const QString path = localPath(source);
    _image = path.isEmpty() ? QImage() : QImage(path);
    Q_EMIT sourceChanged();
    update();
}

void RoundImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, _radius))
        return;
    _radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundImage::setZoom(qreal zoom) {
    zoom = qMax(zoom, 1.0);
    if (qFuzzyCompare(zoom, _zoom))
        return;
    _zoom = zoom;
    Q_EMIT zoomChanged();
    update();
}

void RoundImage::paint(QPainter *painter) {
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    QPainterPath clip;
    if (_radius < 0)
        clip.addEllipse(box);
    else
        clip.addRoundedRect(box, _radius, _radius);
    painter->setClipPath(clip);

    // Cover the box, cropping the image's longer side around its centre.
    const QSizeF image = _image.size();
    const qreal scale = _zoom * qMax(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF from((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                      shown.width(), shown.height());
    painter->drawImage(box, _image, from);
}

} // namespace orvelle
