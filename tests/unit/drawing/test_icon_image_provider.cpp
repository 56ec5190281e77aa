#include "app/drawing/icon_image_provider.h"

#include <QImage>
#include <QTest>

using orvelle::IconImageProvider;

namespace {

QString iconId(const QString &stroke, const QString &color, const QByteArray &path) {
    return stroke + u'/' + color + u'/' + QString::fromLatin1(path.toBase64());
}

bool allTransparent(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

class TestIconImageProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A horizontal stroke across the middle, drawn at twice the grid's size.
    void drawsThePathInItsColourAtTheRequestedSize() {
        IconImageProvider provider;
        QSize size;
        const QImage image = provider.requestImage(
            iconId(QStringLiteral("2"), QStringLiteral("ff0000"), "M4 12h16"), &size, QSize(48, 48));
        QCOMPARE(size, QSize(48, 48));
        QCOMPARE(image.size(), QSize(48, 48));
        QCOMPARE(image.pixelColor(24, 24), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(24, 12).alpha(), 0); // above the stroke
        QCOMPARE(image.pixelColor(2, 24).alpha(), 0);  // before its round cap

        // The colour's own alpha carries over; a size is made up when none is asked for.
        const QImage faint = provider.requestImage(
            iconId(QStringLiteral("2"), QStringLiteral("80ffffff"), "M4 12h16"), &size, QSize());
        QCOMPARE(size, QSize(24, 24));
        QVERIFY(qAbs(faint.pixelColor(12, 12).alpha() - 128) <= 2);
    }

    // A filled square: its inside is painted, not only its outline.
    void fillsThePathWhenAskedTo() {
        IconImageProvider provider;
        QSize size;
        const QByteArray square = "M4 4h16v16H4Z";
        const QImage filled = provider.requestImage(
            iconId(QStringLiteral("fill"), QStringLiteral("00ff00"), square), &size, QSize(24, 24));
        QCOMPARE(filled.pixelColor(12, 12), QColor(0, 255, 0));
        QCOMPARE(filled.pixelColor(2, 2).alpha(), 0);
        const QImage outline = provider.requestImage(
            iconId(QStringLiteral("2"), QStringLiteral("00ff00"), square), &size, QSize(24, 24));
        QCOMPARE(outline.pixelColor(12, 12).alpha(), 0);
        QCOMPARE(outline.pixelColor(4, 12), QColor(0, 255, 0));
    }

    void badAddressesGiveAnEmptyIcon_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("no parts") << QStringLiteral("nothing");
        QTest::newRow("no path") << QStringLiteral("2/ff0000");
        QTest::newRow("zero stroke") << iconId(QStringLiteral("0"), QStringLiteral("ff0000"), "M4 12h16");
        QTest::newRow("stroke not a number")
            << iconId(QStringLiteral("x"), QStringLiteral("ff0000"), "M4 12h16");
        QTest::newRow("fill misspelt")
            << iconId(QStringLiteral("filled"), QStringLiteral("ff0000"), "M4 12h16");
        QTest::newRow("bad colour") << iconId(QStringLiteral("2"), QStringLiteral("nocolour"), "M4 12h16");
        QTest::newRow("empty path") << iconId(QStringLiteral("2"), QStringLiteral("ff0000"), "");
        // Anything but path data would end up inside the document: refused, even where what it
        // makes is a well-formed document that fills the whole icon.
        QTest::newRow("markup") << iconId(QStringLiteral("2"), QStringLiteral("ff0000"),
                                          "M0 0'/><rect width='24' height='24' fill='red'/><path d='M0 0");
    }

    void badAddressesGiveAnEmptyIcon() {
        QFETCH(QString, id);
        IconImageProvider provider;
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize(32, 32));
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(allTransparent(image));
    }
};

QTEST_MAIN(TestIconImageProvider)
#include "test_icon_image_provider.moc"
