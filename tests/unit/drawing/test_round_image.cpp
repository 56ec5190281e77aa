// Covers are decoded off the UI thread at about the size they are shown, whatever their own size.
#include "app/drawing/round_image.h"

#include <QGuiApplication>
#include <QImage>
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
};

QTEST_MAIN(TestRoundImage)
#include "test_round_image.moc"
