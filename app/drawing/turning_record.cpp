/*
 * Prepares the record's pictures on a worker, turns them on another, and hands finished frames to
 * the scene graph. A new source, size or pixel density leads to prepare(), whose result is stored
 * and passed on to requestFrame(); a new angle goes straight to requestFrame(). Finished frames
 * wait in _frame until updatePaintNode() makes a texture of them. _preparations marks results that
 * have become outdated, and frame buffers pass from _frame to _shown to _spare and back to the
 * worker.
 */
#include "app/drawing/turning_record.h"

#include "app/drawing/round_image.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace orvelle {

namespace {

// The picture at `path` read at about `side` pixels square (JPEG decodes straight at the smaller
// size), or nothing for a path that is empty or cannot be read.
QImage readAt(const QString &path, int side) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(128);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // The shorter side is brought to `side`: a 1000 × 500 picture read for 440 comes out at
        // 880 × 440. Smaller pictures keep their own size and are enlarged when drawn.
        const QSize target = full.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        if (target.width() < full.width())
            reader.setScaledSize(target);
    }
    return reader.read();
}

struct Prepared {
    QImage turning;
    QImage top;
};

// Runs on a worker and touches only its arguments, never the item. The cover is read at the
// label's size alone: for a side of 500 that is 440 pixels.
Prepared prepareAt(const QString &cover, const QString &grooves, const QString &top, int side) {
    const QImage label = readAt(cover, int(std::ceil(side * TurningRecord::labelShare)));
    const QImage rings = readAt(grooves, side);
    QImage fixed;
    // The top is brought to the exact size and format here, once, so that laying it over each
    // frame needs no scaling.
    if (const QImage read = readAt(top, side); !read.isNull())
        fixed = read.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {TurningRecord::composeTurning(label, rings, side), fixed};
}

} // namespace

TurningRecord::TurningRecord(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

TurningRecord::~TurningRecord() = default;

QImage TurningRecord::composeTurning(const QImage &cover, const QImage &grooves, int side) {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!cover.isNull()) {
        const qreal label = side * labelShare;
        const QRectF box((side - label) / 2, (side - label) / 2, label, label);
        QPainterPath circle;
        circle.addEllipse(box);
        painter.setClipPath(circle);
        // Cropped to cover the circle about the picture's centre.
        const qreal scale = std::max(label / cover.width(), label / cover.height());
        // The part of the cover that is shown, in its own pixels. A 600 × 400 cover on a label of
        // 200 has a scale of 0.5, so 400 × 400 is taken, starting 100 pixels from the left.
        const QSizeF shown(label / scale, label / scale);
        painter.drawImage(box, cover,
                          QRectF((cover.width() - shown.width()) / 2, (cover.height() - shown.height()) / 2,
                                 shown.width(), shown.height()));
        painter.setClipping(false);
    }
    if (!grooves.isNull())
        painter.drawImage(QRectF(0, 0, side, side), grooves);
    return out;
}

void TurningRecord::composeFrame(QImage &out, const QImage &turning, const QImage &top, qreal angle) {
    if (out.size() != turning.size() || out.format() != QImage::Format_ARGB32_Premultiplied)
        out = QImage(turning.size(), QImage::Format_ARGB32_Premultiplied);
    // A reused buffer still holds an earlier frame, which would show through the transparent
    // parts.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal centre = turning.width() / 2.0;
    // The steps apply to the picture in reverse: its centre moves to the origin, it turns there,
    // and it moves back. The reset below keeps the top from turning too.
    painter.translate(centre, centre);
    painter.rotate(angle);
    painter.translate(-centre, -centre);
    painter.drawImage(QPointF(0, 0), turning);
    painter.resetTransform();
    if (!top.isNull())
        painter.drawImage(QRectF(0, 0, out.width(), out.height()), top);
}

void TurningRecord::setCoverSource(const QUrl &source) {
    if (source == _coverSource)
        return;
    _coverSource = source;
    Q_EMIT coverSourceChanged();
    // Forgets the prepared side; otherwise prepare() would see an unchanged size and keep the old
    // pictures.
    _preparedSide = 0;
    prepare();
}

void TurningRecord::setGroovesSource(const QUrl &source) {
    if (source == _groovesSource)
        return;
    _groovesSource = source;
    Q_EMIT groovesSourceChanged();
    _preparedSide = 0;
    prepare();
}

void TurningRecord::setTopSource(const QUrl &source) {
    if (source == _topSource)
        return;
    _topSource = source;
    Q_EMIT topSourceChanged();
    _preparedSide = 0;
    prepare();
}

void TurningRecord::setAngle(qreal angle) {
    if (qFuzzyCompare(angle, _angle))
        return;
    _angle = angle;
    Q_EMIT angleChanged();
    requestFrame();
}

int TurningRecord::pixelSide() const {
    const qreal density = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The largest square that fits, in device pixels, rounded up: 150 × 151 at a density of 1.25
    // gives 188.
    return int(std::ceil(std::min(width(), height()) * density));
}

void TurningRecord::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        prepare();
    // A move without a resize also needs this, since the node's rectangle is aligned to the item's
    // place in the scene.
    update();
}

void TurningRecord::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // Both can change the density pixelSide() reads while width and height stay the same, so
    // geometryChange() would not notice.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        prepare();
}

void TurningRecord::prepare() {
    const int side = pixelSide();
    if (_coverSource.isEmpty() && _groovesSource.isEmpty() && _topSource.isEmpty()) {
        // Nothing to draw (the record is drawn with shaders): nothing is held either.
        ++_preparations;
        _preparedSide = 0;
        _turning = QImage();
        _top = QImage();
        // Read before _frame is cleared, because isReady() looks at that very image.
        const bool wasReady = isReady();
        _frame = QImage();
        _spare = QImage();
        update();
        if (wasReady)
            Q_EMIT readyChanged();
        return;
    }
    if (side <= 0 || side == _preparedSide)
        return;
    _preparedSide = side;
    const quint64 id = ++_preparations;
    // Deleting the watcher only drops the result; a read already running on the pool goes on to
    // its end.
    delete _pendingPreparation;
    auto *watcher = new QFutureWatcher<Prepared>(this);
    _pendingPreparation = watcher;
    connect(watcher, &QFutureWatcher<Prepared>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        if (id != _preparations)
            return;
        const Prepared prepared = watcher->result();
        _turning = prepared.turning;
        _top = prepared.top;
        requestFrame();
    });
    watcher->setFuture(QtConcurrent::run(prepareAt, imageFilePath(_coverSource),
                                         imageFilePath(_groovesSource), imageFilePath(_topSource), side));
}

void TurningRecord::requestFrame() {
    if (_turning.isNull())
        return;
    // One frame is made at a time, and angles that arrive meanwhile are not queued: if 11, 12 and
    // 13 come while 10 is being painted, the next frame is for 13.
    if (_composing) {
        _again = true;
        return;
    }
    _composing = true;
    auto *watcher = new QFutureWatcher<QImage>(this);
    _pendingFrame = watcher;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, made = _preparations] {
        watcher->deleteLater();
        _composing = false;
        // Made from pictures that have been replaced or dropped since.
        if (made != _preparations) {
            // The call below already takes the current angle, so the noted repeat is covered. If
            // the pictures were dropped, it returns at once.
            _again = false;
            requestFrame();
            return;
        }
        const bool wasReady = isReady();
        _frame = watcher->result();
        _frameIsNew = true;
        update();
        if (!wasReady)
            Q_EMIT readyChanged();
        if (_again) {
            _again = false;
            requestFrame();
        }
    });
    // Painted on a worker of the shared pool, into a frame no texture holds, so nothing is copied.
    watcher->setFuture(QtConcurrent::run(
        [turning = _turning, top = _top, angle = _angle, out = std::move(_spare)]() mutable {
            composeFrame(out, turning, top, angle);
            return out;
        }));
    // The worker owns that buffer now. Until updatePaintNode() frees another, the spare is null
    // and composeFrame() allocates a new image.
    _spare = QImage();
}

// The scene graph calls this while the GUI thread is blocked, which is why it may change the
// item's fields without a lock.
QSGNode *TurningRecord::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    if (_frame.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its old texture when given a new one; the reuse of _shown as the spare
        // below depends on that.
        node->setOwnsTexture(true);
        // A new node has no texture yet, so the current frame is handed over even if an earlier
        // node already had it.
        _frameIsNew = true;
    }
    if (_frameIsNew) {
        _frameIsNew = false;
        node->setTexture(window()->createTextureFromImage(_frame));
        // The texture that held the frame before is gone with it: that frame is painted next.
        _spare = std::move(_shown);
        _shown = _frame;
    }
    // A frame made for the current size lies on whole device pixels and is copied without
    // filtering; an older one (while the size changes) is scaled to the box.
    const qreal density = window()->effectiveDevicePixelRatio();
    const QPointF centre = mapToScene(QPointF(width() / 2, height() / 2)) * density;
    if (_frame.width() == pixelSide()) {
        // Rounded in the scene's device pixels, then mapped back to the item. With the centre at
        // 150.4 and a frame of 201, the corner falls at 49.9 and is moved to 50.
        const QPointF corner(std::round(centre.x() - _frame.width() / 2.0),
                             std::round(centre.y() - _frame.height() / 2.0));
        node->setRect(QRectF(mapFromScene(corner / density), QSizeF(_frame.size()) / density));
        node->setFiltering(QSGTexture::Nearest);
    } else {
        const qreal side = std::min(width(), height());
        node->setRect(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
        node->setFiltering(QSGTexture::Linear);
    }
    node->setSourceRect(QRectF(0, 0, _frame.width(), _frame.height()));
    return node;
}

} // namespace orvelle
