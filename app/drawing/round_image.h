#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// An image filling its box (cropped, centred) with rounded corners or as a circle. Drawn without
// shaders, so it looks the same on every scene graph back end, at the screen's pixel density.
class RoundImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // Corner radius; a negative value makes a circle (an ellipse in a box that is not square).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Enlargement about the centre, the box keeping its size and corners (1 shows the whole crop).
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY sourceChanged)

public:
    explicit RoundImage(QQuickItem *parent = nullptr);

    [[nodiscard]] QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    [[nodiscard]] qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    [[nodiscard]] qreal zoom() const { return _zoom; }
    void setZoom(qreal zoom);
    [[nodiscard]] bool isLoaded() const { return !_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void zoomChanged();

private:
    QUrl _source;
    QImage _image;
    qreal _radius = -1;
    qreal _zoom = 1;
};

} // namespace orvelle
