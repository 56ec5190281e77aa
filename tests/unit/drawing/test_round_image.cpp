// Covers are decoded off the UI thread at about the size they are shown, whatever their own size.
#include "app/drawing/round_image.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvelle::RoundImage;

class TestRoundImage : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QUrl imageFile(const QString &name, QSize size, const char *format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = _dir.filePath(name);
        if (!image.save(path, format))
            return {};
        return QUrl::fromLocalFile(path);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void decodesAtTheShownSize_data() {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<QSize>("decoded");

        // Scaled to just cover the box: the shorter side meets it, the longer keeps the ratio.
        QTest::newRow("large JPEG, small box")
            << QSize(4000, 2000) << QByteArray("JPEG") << QSizeF(50, 50) << 1.0 << QSize(100, 50);
        QTest::newRow("large PNG, small box")
            << QSize(3000, 3000) << QByteArray("PNG") << QSizeF(64, 48) << 1.0 << QSize(64, 64);
        QTest::newRow("zoomed in") << QSize(2000, 2000) << QByteArray("JPEG") << QSizeF(100, 100) << 2.0
                                   << QSize(200, 200);
        // Never above the fixed side, however large the box.
        QTest::newRow("huge box") << QSize(5000, 5000) << QByteArray("JPEG") << QSizeF(3000, 3000) << 1.0
                                  << QSize(RoundImage::maxDecodedSide, RoundImage::maxDecodedSide);
        // A small image is never enlarged.
        QTest::newRow("small image") << QSize(40, 30) << QByteArray("PNG") << QSizeF(200, 200) << 1.0
                                     << QSize(40, 30);
    }

    void decodesAtTheShownSize() {
        QFETCH(QSize, imageSize);
        QFETCH(QByteArray, format);
        QFETCH(QSizeF, box);
        QFETCH(qreal, zoom);
        QFETCH(QSize, decoded);
        const QUrl source =
            imageFile(QStringLiteral("%1x%2.%3").arg(imageSize.width()).arg(imageSize.height()).arg(format),
                      imageSize, format.constData());
        QVERIFY(source.isValid());

        RoundImage item;
        item.setSize(box);
        item.setZoom(zoom);
        QSignalSpy loaded(&item, &RoundImage::loadedChanged);
        item.setSource(source);
        // Not on the caller's thread: nothing is there yet when the source is set.
        QVERIFY(!item.isLoaded());
        QTRY_VERIFY(item.isLoaded());
        QCOMPARE(item.decodedSize(), decoded);
        QCOMPARE(loaded.count(), 1);
    }

    // A box that is sized after its source gets its image then; one that grows much gets a sharper one.
    void followsTheBox() {
        const QUrl source = imageFile(QStringLiteral("follow.jpg"), QSize(2000, 2000), "JPEG");
        RoundImage item;
        item.setSource(source);
        QTest::qWait(100);
        QVERIFY(!item.isLoaded());
        item.setSize(QSizeF(50, 50));
        QTRY_COMPARE(item.decodedSize(), QSize(50, 50));
        item.setSize(QSizeF(55, 55)); // within a quarter: kept
        QTest::qWait(100);
        QCOMPARE(item.decodedSize(), QSize(50, 50));
        item.setSize(QSizeF(300, 300));
        QTRY_COMPARE(item.decodedSize(), QSize(300, 300));
    }

    // The last source set wins, an unreadable one leaves the box empty, and an item that goes while
    // its decode runs is never touched again.
    void lastSourceWins() {
        const QUrl first = imageFile(QStringLiteral("first.png"), QSize(3000, 3000), "PNG");
        const QUrl second = imageFile(QStringLiteral("second.png"), QSize(30, 20), "PNG");
        RoundImage item;
        item.setSize(QSizeF(100, 100));
        item.setSource(first);
        item.setSource(second);
        QTRY_VERIFY(item.isLoaded());
        QTest::qWait(300);
        QCOMPARE(item.decodedSize(), QSize(30, 20));

        item.setSource(QUrl::fromLocalFile(_dir.filePath(QStringLiteral("missing.png"))));
        QVERIFY(!item.isLoaded());
        QTest::qWait(300);
        QVERIFY(!item.isLoaded());

        {
            RoundImage gone;
            gone.setSize(QSizeF(100, 100));
            gone.setSource(first);
        }
        QTest::qWait(500);
    }

    // A plain box with an opaque picture says it paints every pixel, so what lies under it is not
    // drawn; the veil is painted over the picture, inside its shape.
    void opaqueAndVeiled_data() {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("withAlpha");
        QTest::addColumn<bool>("opaque");

        QTest::newRow("plain box, opaque picture") << 0.0 << false << true;
        QTest::newRow("rounded corners") << 8.0 << false << false;
        QTest::newRow("circle") << -1.0 << false << false;
        QTest::newRow("picture with alpha") << 0.0 << true << false;
    }

    void opaqueAndVeiled() {
        QFETCH(qreal, radius);
        QFETCH(bool, withAlpha);
        QFETCH(bool, opaque);
        QImage picture(QSize(40, 40), withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        picture.fill(QColor(200, 100, 40));
        const QString path = _dir.filePath(QStringLiteral("veil-%1-%2.png").arg(radius).arg(withAlpha));
        QVERIFY(picture.save(path, "PNG"));

        RoundImage item;
        item.setSize(QSizeF(40, 40));
        item.setRadius(radius);
        item.setSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY(item.isLoaded());
        QCOMPARE(item.opaquePainting(), opaque);

        const auto paintedCentre = [&item] {
            QImage out(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter painter(&out);
            item.paint(&painter);
            painter.end();
            return out.pixelColor(20, 20);
        };
        QCOMPARE(paintedCentre(), QColor(200, 100, 40));
        QSignalSpy veilChanged(&item, &RoundImage::veilChanged);
        item.setVeil(QColor(0, 0, 0, 128));
        QCOMPARE(veilChanged.count(), 1);
        const QColor veiled = paintedCentre();
        QVERIFY2(qAbs(veiled.red() - 100) <= 2 && qAbs(veiled.green() - 50) <= 2 &&
                     qAbs(veiled.blue() - 20) <= 2,
                 qPrintable(veiled.name()));
        QCOMPARE(item.opaquePainting(), opaque);
        item.setRadius(radius == 0 ? 4 : 0);
        QCOMPARE(item.opaquePainting(), radius != 0 && !withAlpha);
    }
};

QTEST_MAIN(TestRoundImage)
#include "test_round_image.moc"
