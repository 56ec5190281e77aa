// The record drawn without shaders: its turning part is put together once, and each frame turns it
// under the fixed top, off the UI thread.
#include "app/drawing/turning_record.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using orvelle::TurningRecord;

namespace {

const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);

// A square picture, clear but for a red mark near the middle of its top edge.
QImage marked(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(side / 2 - 3, 2, 6, 6), red);
    return image;
}

bool near(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 &&
           qAbs(a.blue() - b.blue()) <= 8 && qAbs(a.alpha() - b.alpha()) <= 8;
}

} // namespace

class TestTurningRecord : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // Clockwise about the centre, in degrees; the top stays where it is.
    void turnsUnderTheTop_data() {
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<QPoint>("mark");
        QTest::addColumn<QPoint>("clear");

        QTest::newRow("not turned") << 0.0 << QPoint(40, 5) << QPoint(75, 40);
        QTest::newRow("a quarter") << 90.0 << QPoint(75, 40) << QPoint(40, 5);
        QTest::newRow("a half") << 180.0 << QPoint(40, 75) << QPoint(40, 5);
        QTest::newRow("three quarters") << 270.0 << QPoint(5, 40) << QPoint(75, 40);
    }

    void turnsUnderTheTop() {
        QFETCH(qreal, angle);
        QFETCH(QPoint, mark);
        QFETCH(QPoint, clear);
        QImage top(80, 80, QImage::Format_ARGB32_Premultiplied);
        top.fill(Qt::transparent);
        QPainter(&top).fillRect(QRect(36, 36, 8, 8), blue);

        QImage frame;
        TurningRecord::composeFrame(frame, marked(80), top, angle);
        QCOMPARE(frame.size(), QSize(80, 80));
        QVERIFY2(near(frame.pixelColor(mark), red), qPrintable(frame.pixelColor(mark).name(QColor::HexArgb)));
        QCOMPARE(frame.pixelColor(clear).alpha(), 0);
        QVERIFY(near(frame.pixelColor(40, 40), blue));

        // The same frame painted into again leaves nothing of the last angle behind.
        TurningRecord::composeFrame(frame, marked(80), top, angle + 90);
        QCOMPARE(frame.pixelColor(mark).alpha(), 0);
    }

    // The cover is cut to the label's circle; the grooves lie over it.
    void putsTheTurningPartTogether() {
        QImage cover(300, 200, QImage::Format_RGB32);
        cover.fill(QColor(0, 200, 0));
        QImage grooves(100, 100, QImage::Format_ARGB32_Premultiplied);
        grooves.fill(Qt::transparent);
        QPainter(&grooves).fillRect(QRect(0, 48, 4, 4), red);

        const QImage turning = TurningRecord::composeTurning(cover, grooves, 100);
        QCOMPARE(turning.size(), QSize(100, 100));
        QVERIFY(near(turning.pixelColor(50, 50), QColor(0, 200, 0)));
        QVERIFY(near(turning.pixelColor(50, 10), QColor(0, 200, 0)));
        // Outside the label (0.88 of the side) and in the corners: clear.
        QCOMPARE(turning.pixelColor(50, 2).alpha(), 0);
        QCOMPARE(turning.pixelColor(3, 3).alpha(), 0);
        QVERIFY(near(turning.pixelColor(1, 50), red));

        // Without a cover (none, or one that could not be read) the grooves turn alone.
        const QImage bare = TurningRecord::composeTurning(QImage(), grooves, 100);
        QCOMPARE(bare.pixelColor(50, 50).alpha(), 0);
        QVERIFY(near(bare.pixelColor(1, 50), red));
    }

    // The item reads its pictures at its size and makes a new frame for each angle.
    void makesFramesForTheAngle() {
        const QString grooves = _dir.filePath(QStringLiteral("grooves.png"));
        QVERIFY(marked(200).save(grooves));
        QImage cover(64, 64, QImage::Format_RGB32);
        cover.fill(QColor(0, 200, 0));
        const QString coverPath = _dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(cover.save(coverPath));

        TurningRecord record;
        QSignalSpy ready(&record, &TurningRecord::readyChanged);
        record.setGroovesSource(QUrl::fromLocalFile(grooves));
        record.setCoverSource(QUrl::fromLocalFile(coverPath));
        record.setTopSource(QUrl::fromLocalFile(_dir.filePath(QStringLiteral("missing.png"))));
        QVERIFY(!record.isReady());
        record.setSize(QSizeF(100, 100));
        QTRY_VERIFY(record.isReady());
        QCOMPARE(ready.count(), 1);
        QImage frame = record.frame();
        QCOMPARE(frame.size(), QSize(100, 100));
        QVERIFY(near(frame.pixelColor(50, 2), red));
        QVERIFY(near(frame.pixelColor(50, 50), QColor(0, 200, 0)));

        record.setAngle(90);
        QTRY_VERIFY(near(record.frame().pixelColor(97, 50), red));
        QCOMPARE(record.frame().pixelColor(50, 2).alpha(), 0);

        // A larger box gets its pictures read again at the new size.
        record.setSize(QSizeF(150, 150));
        QTRY_COMPARE(record.frame().size(), QSize(150, 150));
        QVERIFY(near(record.frame().pixelColor(146, 75), red));

        // With no pictures at all nothing is drawn or held.
        record.setCoverSource(QUrl());
        record.setGroovesSource(QUrl());
        record.setTopSource(QUrl());
        QVERIFY(!record.isReady());
        QCOMPARE(ready.count(), 2);
        record.setAngle(180);
        QTest::qWait(100);
        QVERIFY(record.frame().isNull());
    }
};

QTEST_MAIN(TestTurningRecord)
#include "test_turning_record.moc"
