#include "app/drawing/round_image.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace orvelle {

namespace {

// Covers decode two at a time: a list scrolled fast asks for dozens at once, and each may briefly
// need tens of MiB while it is read.
QThreadPool &decodePool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

// The image at `path`, scaled while it is read (JPEG decodes straight at the smaller size) to just
// cover `box`, and never above the fixed side.
QImage decode(const QString &path, QSize box) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // What a single read may allocate before it is refused (a 5000 × 5000 PNG is read whole first).
    reader.setAllocationLimit(128);
    const QSize full = reader.size();
    const auto capped = [](QSize size) {
        return size.width() > RoundImage::maxDecodedSide || size.height() > RoundImage::maxDecodedSide
                   ? size.scaled(RoundImage::maxDecodedSide, RoundImage::maxDecodedSide, Qt::KeepAspectRatio)
                   : size;
    };
    if (full.isValid() && !full.isEmpty()) {
        const QSize target = capped(full.scaled(box, Qt::KeepAspectRatioByExpanding));
        if (target.width() < full.width() && !target.isEmpty())
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Formats that cannot tell their size before reading are scaled afterwards.
    const QSize target = capped(image.size());
    if (target != image.size())
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QString imageFilePath(const QUrl &url) {
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.scheme().isEmpty() ? url.path() : QString();
}

RoundImage::RoundImage(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setMipmap(true);
}

void RoundImage::setSource(const QUrl &source) {
    if (source == _source)
        return;
    _source = source;
    // Pictures (avatars, covers) read from the resources or the cache folder.
    _path = imageFilePath(source);
    _requested = {};
    ++_decodes;
    delete _pending;
    setImage({});
    Q_EMIT sourceChanged();
    decodeIfNeeded();
}

QSize RoundImage::neededSize() const {
    const qreal density = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal scale = density * _zoom;
    const int side = maxDecodedSide;
    return {std::min(side, int(std::ceil(width() * scale))),
            std::min(side, int(std::ceil(height() * scale)))};
}

void RoundImage::decodeIfNeeded() {
    if (_path.isEmpty())
        return;
    const QSize needed = neededSize();
    if (needed.isEmpty())
        return;
    // A box that grows a little keeps its image; one that needs a quarter more gets a sharper one.
    if (_requested.isValid() && needed.width() <= _requested.width() * 5 / 4 &&
        needed.height() <= _requested.height() * 5 / 4)
        return;
    _requested = needed.expandedTo(_requested.isValid() ? _requested : QSize());
    const quint64 decodeId = ++_decodes;
    delete _pending;
    auto *watcher = new QFutureWatcher<QImage>(this);
    _pending = watcher;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, decodeId] {
        watcher->deleteLater();
        if (decodeId != _decodes)
            return;
        setImage(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&decodePool(), decode, _path, _requested));
}

void RoundImage::setImage(const QImage &image) {
    const QSize before = _image.size();
    _image = image;
    if (before != _image.size())
        Q_EMIT loadedChanged();
    updateOpaque();
    update();
}

void RoundImage::updateOpaque() {
    setOpaquePainting(_radius == 0 && !_image.isNull() && !_image.hasAlphaChannel());
}

void RoundImage::setVeil(const QColor &veil) {
    if (veil == _veil)
        return;
    _veil = veil;
    Q_EMIT veilChanged();
    updateOpaque();
    update();
}

void RoundImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        decodeIfNeeded();
}

void RoundImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, _radius))
        return;
    _radius = radius;
    Q_EMIT radiusChanged();
    updateOpaque();
    update();
}

void RoundImage::setZoom(qreal zoom) {
    zoom = qMax(zoom, 1.0);
    if (qFuzzyCompare(zoom, _zoom))
        return;
    _zoom = zoom;
    Q_EMIT zoomChanged();
    decodeIfNeeded();
    update();
}

void RoundImage::paint(QPainter *painter) {
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    if (opaquePainting())
        // The edge pixels a fractional size leaves partly covered are not left unset.
        painter->fillRect(box.adjusted(0, 0, 1, 1), Qt::black);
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
    if (_veil.alpha() > 0)
        painter->fillRect(box, _veil);
}

} // namespace orvelle
