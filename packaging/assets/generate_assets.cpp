// Draws the application's images: the logo, the default avatar, folder and cover pictures and the
// three layers of the record. Run by packaging/assets/regenerate; the results live in app/assets/.
//   generate_assets <output folder>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

#include <cstdio>

namespace {

const QColor Green(0x00, 0xFF, 0xA2);
const QColor Ink(0x12, 0x12, 0x12);

QImage canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// An eighth-note pair on a unit square (0..1), the app's mark inside the record.
QPainterPath notes() {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(0.30, 0.74), 0.115, 0.085);
    path.addEllipse(QPointF(0.70, 0.66), 0.115, 0.085);
    path.addRect(QRectF(0.375, 0.26, 0.05, 0.49));
    path.addRect(QRectF(0.775, 0.18, 0.05, 0.49));
    QPainterPath beam;
    beam.moveTo(0.375, 0.26);
    beam.lineTo(0.825, 0.18);
    beam.lineTo(0.825, 0.30);
    beam.lineTo(0.375, 0.38);
    beam.closeSubpath();
    return path.united(beam);
}

// The mark: a record seen from above with the notes on its label.
void drawMark(QPainter &p, const QRectF &box, const QColor &disc, const QColor &accent, bool grooves) {
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, r, r);
    if (grooves) {
        for (int i = 0; i < 5; ++i) {
            const qreal gr = r * (0.86 - i * 0.075);
            QPen pen(QColor(255, 255, 255, 20 + i * 4), r * 0.012);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, gr, gr);
        }
        // A highlight sweeping across the upper right.
        QPen shine(QColor(255, 255, 255, 46), r * 0.05, Qt::SolidLine, Qt::RoundCap);
        p.setPen(shine);
        p.drawArc(QRectF(c.x() - r * 0.72, c.y() - r * 0.72, r * 1.44, r * 1.44), 20 * 16, 50 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    const qreal label = r * 0.46;
    p.drawEllipse(c, label, label);
    // The notes are cut out of the label so the disc shows through.
    p.save();
    p.translate(c.x() - label * 0.62, c.y() - label * 0.62);
    p.scale(label * 1.24, label * 1.24);
    p.setCompositionMode(grooves ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Clear);
    p.setBrush(disc);
    p.drawPath(notes());
    p.restore();
}

QImage logo(int size) {
    QImage image = canvas(size);
    QPainter p(&image);
    prepare(p);
    const qreal m = size * 0.04;
    drawMark(p, QRectF(m, m, size - 2 * m, size - 2 * m), QColor(0x16, 0x16, 0x16), Green, true);
    // A thin green rim keeps the dark disc visible on dark backgrounds.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x00, 0xFF, 0xA2, 120), size * 0.012));
    p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m)
                      .adjusted(size * 0.006, size * 0.006, -size * 0.006, -size * 0.006));
    return image;
}

QImage logoMono(int size) {
    QImage image = canvas(size);
    QPainter p(&image);
    prepare(p);
    const qreal m = size * 0.04;
    const QRectF box(m, m, size - 2 * m, size - 2 * m);
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    // A white ring and label with the notes cut out: reads as the logo in one colour.
    p.setPen(QPen(Qt::white, r * 0.12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.92, r * 0.92);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal label = r * 0.58;
    p.drawEllipse(c, label, label);
    p.translate(c.x() - label * 0.62, c.y() - label * 0.62);
    p.scale(label * 1.24, label * 1.24);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawPath(notes());
    return image;
}

QImage avatar(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    prepare(p);
    QLinearGradient bg(0, 0, size, size);
    bg.setColorAt(0, QColor(0x1F, 0x3B, 0x33));
    bg.setColorAt(1, QColor(0x10, 0x1A, 0x24));
    p.fillRect(image.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8F, 0xD9, 0xBE));
    p.drawEllipse(QPointF(size * 0.5, size * 0.40), size * 0.17, size * 0.17);
    QPainterPath body;
    body.addEllipse(QPointF(size * 0.5, size * 0.98), size * 0.34, size * 0.30);
    p.drawPath(body);
    return image;
}

QImage defaultFolder(int size) {
    QImage image = canvas(size);
    QPainter p(&image);
    prepare(p);
    const qreal r = size * 0.16;
    QLinearGradient bg(0, 0, 0, size);
    bg.setColorAt(0, QColor(0x26, 0x2B, 0x29));
    bg.setColorAt(1, QColor(0x1A, 0x1D, 0x1C));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, size, size), r, r);

    const QColor back(0x00, 0xB3, 0x72);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(size * 0.20, size * 0.28, size * 0.26, size * 0.14), size * 0.03, size * 0.03);
    p.setBrush(back);
    p.drawPath(tab);
    p.drawRoundedRect(QRectF(size * 0.20, size * 0.33, size * 0.60, size * 0.42), size * 0.04, size * 0.04);
    QLinearGradient front(0, size * 0.40, 0, size * 0.76);
    front.setColorAt(0, Green);
    front.setColorAt(1, QColor(0x00, 0xD6, 0x88));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(size * 0.20, size * 0.40, size * 0.60, size * 0.36), size * 0.04, size * 0.04);
    return image;
}

QImage defaultCover(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    prepare(p);
    QLinearGradient bg(0, 0, size, size);
    bg.setColorAt(0, QColor(0x1B, 0x2A, 0x26));
    bg.setColorAt(0.55, QColor(0x15, 0x17, 0x1C));
    bg.setColorAt(1, QColor(0x0E, 0x0E, 0x12));
    p.fillRect(image.rect(), bg);
    QRadialGradient glow(QPointF(size * 0.3, size * 0.25), size * 0.7);
    glow.setColorAt(0, QColor(0x00, 0xFF, 0xA2, 40));
    glow.setColorAt(1, QColor(0x00, 0xFF, 0xA2, 0));
    p.fillRect(image.rect(), glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 200));
    p.translate(size * 0.31, size * 0.29);
    p.scale(size * 0.38, size * 0.38);
    p.drawPath(notes());
    return image;
}

// The record's texture, turning with the cover: a black rim outside the cover and fine grooves
// over it, uneven enough that the turning shows.
QImage vinylSpinning(int size) {
    QImage image = canvas(size);
    QPainter p(&image);
    prepare(p);
    const QPointF c(size / 2.0, size / 2.0);
    const qreal r = size / 2.0;
    QPainterPath rim;
    rim.addEllipse(c, r, r);
    QPainterPath cover;
    cover.addEllipse(c, r * 0.88, r * 0.88);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0B, 0x0B, 0x0C));
    p.drawPath(rim.subtracted(cover));

    QRandomGenerator random(7);
    for (qreal gr = r * 0.30; gr < r * 0.995; gr += r * 0.0105) {
        const bool onRim = gr > r * 0.88;
        const int alpha = onRim ? 26 + random.bounded(22) : 14 + random.bounded(16);
        p.setPen(QPen(onRim ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha + 10), r * 0.0035));
        p.setBrush(Qt::NoBrush);
        // Each groove is broken once so the texture is not the same at every angle.
        const int start = random.bounded(360) * 16;
        p.drawArc(QRectF(c.x() - gr, c.y() - gr, 2 * gr, 2 * gr), start, (300 + random.bounded(55)) * 16);
    }
    // The lead-in band between the cover and the rim.
    p.setPen(QPen(QColor(0, 0, 0, 150), r * 0.012));
    p.drawEllipse(c, r * 0.88, r * 0.88);
    return image;
}

// What does not turn: the spindle hole, its ring, and the shading of the rim's edge.
QImage vinylStatic(int size) {
    QImage image = canvas(size);
    QPainter p(&image);
    prepare(p);
    const QPointF c(size / 2.0, size / 2.0);
    const qreal r = size / 2.0;
    QRadialGradient shade(c, r);
    shade.setColorAt(0.0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.86, QColor(0, 0, 0, 0));
    shade.setColorAt(0.97, QColor(0, 0, 0, 40));
    shade.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0x1A, 0x1A, 0x1C));
    p.drawEllipse(c, r * 0.085, r * 0.085);
    p.setBrush(QColor(0xC8, 0xC8, 0xCC));
    p.drawEllipse(c, r * 0.045, r * 0.045);
    p.setBrush(QColor(0x08, 0x08, 0x08));
    p.drawEllipse(c, r * 0.022, r * 0.022);
    return image;
}

// The light catching the grooves: white where light falls, tinted and masked by the player.
QImage vinylEffect(int size) {
    QImage image = canvas(size);
    QPainter p(&image);
    prepare(p);
    const QPointF c(size / 2.0, size / 2.0);
    const qreal r = size / 2.0;
    QRandomGenerator random(11);
    for (qreal gr = r * 0.12; gr < r * 0.99; gr += r * 0.014) {
        const int alpha = 40 + random.bounded(90);
        p.setPen(QPen(QColor(255, 255, 255, alpha), r * 0.005));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, gr, gr);
    }
    return image;
}

bool save(const QImage &image, const QString &folder, const QString &name, int quality = -1) {
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, nullptr, quality)) {
        std::fprintf(stderr, "generate_assets: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_assets <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    ok &= save(logo(512), out, QStringLiteral("logo.png"));
    ok &= save(logoMono(128), out, QStringLiteral("logo-mono.png"));
    ok &= save(avatar(256), out, QStringLiteral("default-avatar.jpg"), 90);
    ok &= save(defaultFolder(256), out, QStringLiteral("default-folder.png"));
    ok &= save(defaultCover(512), out, QStringLiteral("default-cover.png"));
    ok &= save(vinylSpinning(640), out, QStringLiteral("vinyl/vinyl-spinning.png"));
    ok &= save(vinylStatic(640), out, QStringLiteral("vinyl/vinyl-static.png"));
    ok &= save(vinylEffect(640), out, QStringLiteral("vinyl/vinyl-effect.png"));
    return ok ? 0 : 1;
}
