#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The file a picture's address names (resources as ":/…"), or nothing for one that is not a file.
[[nodiscard]] QString imageFilePath(const QUrl &url);

// An image filling its box (cropped, centred) with rounded corners or as a circle. Drawn without
// shaders, so it looks the same on every scene graph back end, at the screen's pixel density.
// The file is decoded off the UI thread, at about the size it is shown (never above a fixed side),
// so a cover of any size costs a few MiB at most; until then, and for a file that cannot be read,
// the box stays empty.
class RoundImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Corner radius; a negative value makes a circle (an ellipse in a box that is not square).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Enlargement about the centre, the box keeping its size and corners (1 shows the whole crop).
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // A colour laid over the picture inside its shape, painted with it once rather than drawn over
    // it on every frame that repaints the area.
    Q_PROPERTY(QColor veil READ veil WRITE setVeil NOTIFY veilChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    // The pixel size the image was decoded at (empty until it is).
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY loadedChanged)

public:
    explicit RoundImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    [[nodiscard]] qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    [[nodiscard]] qreal zoom() const { return _zoom; }
    void setZoom(qreal zoom);
    [[nodiscard]] QColor veil() const { return _veil; }
    void setVeil(const QColor &veil);
    [[nodiscard]] bool isLoaded() const { return !_image.isNull(); }
    [[nodiscard]] QSize decodedSize() const { return _image.size(); }

    void paint(QPainter *painter) override;

    // The longest side an image is decoded at, whatever its size and the box's.
    static constexpr int maxDecodedSide = 1024;

Q_SIGNALS:
    void sourceChanged();
    void loadedChanged();
    void radiusChanged();
    void zoomChanged();
    void veilChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // The pixel size the box needs now (its size × pixel density × zoom, capped).
    [[nodiscard]] QSize neededSize() const;
    // Starts a decode when the needed size is known and larger than what there is or is coming.
    void decodeIfNeeded();
    void setImage(const QImage &image);
    // An opaque picture in a plain box hides what lies under it, which then need not be drawn.
    void updateOpaque();

    QUrl _source;
    QString _path;
    QImage _image;
    QSize _requested;     // the size the shown or coming image was asked for
    quint64 _decodes = 0; // a finished decode counts only if it is still the last one started
    QPointer<QObject> _pending;
    qreal _radius = -1;
    qreal _zoom = 1;
    QColor _veil = Qt::transparent;
};

} // namespace orvelle
