#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The turning record as one picture a frame, for the scene graph that draws without shaders. The
// turning part (the cover as the label, the grooves over it) and the fixed top are read and put
// together once at the shown size; for each new angle a worker of the shared thread pool turns
// the turning part and lays the top over it, and the scene graph then copies that one picture.
// On a worker of that pool the painter fills its rows itself instead of handing them to the
// pool's other threads and waiting, which on a software renderer costs more than the filling.
class TurningRecord : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl coverSource READ coverSource WRITE setCoverSource NOTIFY coverSourceChanged)
    Q_PROPERTY(QUrl groovesSource READ groovesSource WRITE setGroovesSource NOTIFY groovesSourceChanged)
    Q_PROPERTY(QUrl topSource READ topSource WRITE setTopSource NOTIFY topSourceChanged)
    // Degrees, clockwise.
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY angleChanged)
    // Whether the pictures are read and a frame has been made.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit TurningRecord(QQuickItem *parent = nullptr);
    ~TurningRecord() override;

    [[nodiscard]] QUrl coverSource() const { return _coverSource; }
    void setCoverSource(const QUrl &source);
    [[nodiscard]] QUrl groovesSource() const { return _groovesSource; }
    void setGroovesSource(const QUrl &source);
    [[nodiscard]] QUrl topSource() const { return _topSource; }
    void setTopSource(const QUrl &source);
    [[nodiscard]] qreal angle() const { return _angle; }
    void setAngle(qreal angle);
    [[nodiscard]] bool isReady() const { return !_frame.isNull(); }
    // The last frame made (for tests; empty until ready).
    [[nodiscard]] QImage frame() const { return _frame; }

    // The cover's share of the record's side.
    static constexpr qreal labelShare = 0.88;

    // The cover cropped into a circle of the label's size with the grooves over it, `side` pixels
    // square; either picture may be missing.
    [[nodiscard]] static QImage composeTurning(const QImage &cover, const QImage &grooves, int side);
    // `turning` turned by `angle` degrees about its centre with `top` over it, into `out` (which
    // is made the turning part's size and format when it is not).
    static void composeFrame(QImage &out, const QImage &turning, const QImage &top, qreal angle);

Q_SIGNALS:
    void coverSourceChanged();
    void groovesSourceChanged();
    void topSourceChanged();
    void angleChanged();
    void readyChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    [[nodiscard]] int pixelSide() const;
    // Reads and puts together the pictures again when a source or the size changed.
    void prepare();
    void requestFrame();

    QUrl _coverSource;
    QUrl _groovesSource;
    QUrl _topSource;
    qreal _angle = 0;

    QImage _turning;
    QImage _top;
    int _preparedSide = 0;
    quint64 _preparations = 0; // a finished preparation counts only if it is still the last one
    QPointer<QObject> _pendingPreparation;

    QImage _frame; // the newest frame
    bool _frameIsNew = false;
    QImage _shown; // the frame the scene graph's texture holds
    QImage _spare; // a frame no texture holds any more, painted into next
    bool _composing = false;
    bool _again = false; // the angle changed while a frame was being made
    QPointer<QObject> _pendingFrame;
};

} // namespace orvelle
