// The palette extractor on images whose colours are known: painted here and generated covers.
#include "await.h"
#include "platform/palette/palette_extractor.h"
#include "reference_server_process.h"

#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle::platform;

namespace {

using orvelle::test::await;

// Rows of colours, each with its share of the height.
QImage bands(const QList<QPair<QColor, int>> &rows, int width, int height) {
    // RGB32 stores each pixel as one 32-bit QRgb, which is what makes the cast of `scanLine` below
    // valid.
    QImage image(width, height, QImage::Format_RGB32);
    int total = 0;
    for (const auto &r : rows)
        total += r.second;
    int y = 0;
    for (int i = 0; i < rows.size(); ++i) {
        // The last band runs to the bottom edge whatever its share, so rounding down leaves no
        // unpainted rows; a new QImage has undefined contents. With shares 21, 8 and 3 at height
        // 1500 the bands end at 984, 1359 and 1500, so the last gets 141 rows where its rounded
        // share is 140.
        const int end = i + 1 == rows.size() ? height : y + height * rows[i].second / total;
        for (; y < end; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::fill(line, line + width, rows[i].first.rgb());
        }
    }
    return image;
}

// Each channel is compared on its own and the limit is inclusive: with tolerance 8, a red of 44
// matches 36 to 52.
bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Accepts a missing swatch, since the checks also fail when nothing was found. An expected colour
// that is invalid prints as #000000, so in that case read it as "none".
QByteArray describe(const std::optional<Swatch> &s, const QColor &expected) {
    return QStringLiteral("got %1, expected %2")
        .arg(s ? s->color.name() : QStringLiteral("none"), expected.name())
        .toUtf8();
}

} // namespace

class TestPaletteExtractor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintedImages_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QColor>("dominant");   // invalid: none expected
        QTest::addColumn<QColor>("lightMuted"); // invalid: none expected

        // In the banded rows navy covers 21/32 of the height and pale 8/32. Gold has the smallest
        // share and is too strong in colour to be the muted one, so it must not turn up in either
        // result.
        const QColor navy(0x2C, 0x44, 0x8C), pale(0xB4, 0xC4, 0xD4), gold(0xE4, 0xC4, 0x24);
        QTest::newRow("banded, large")
            << bands({{navy, 21}, {pale, 8}, {gold, 3}}, 1500, 1500) << navy << pale;
        // Same shares as the large image, so the result must not depend on the size.
        QTest::newRow("banded, small") << bands({{navy, 21}, {pale, 8}, {gold, 3}}, 64, 64) << navy << pale;
        // Pale fills 26 of the 40 rows, which makes one colour the answer to both questions, on a
        // very long and flat image.
        QTest::newRow("wide") << bands({{pale, 2}, {navy, 1}}, 3000, 40) << pale << pale;
        // Near black, near white and skin tones are filtered out entirely.
        QTest::newRow("black and white")
            << bands({{Qt::black, 1}, {Qt::white, 1}}, 200, 200) << QColor() << QColor();
        QTest::newRow("skin tone") << bands({{QColor(0xD2, 0x9A, 0x78), 1}}, 100, 100) << QColor()
                                   << QColor();
        // A vivid light colour belongs to the light vibrant target, not the light muted one.
        QTest::newRow("no muted light")
            << bands({{QColor(0x20, 0x60, 0xF0), 3}, {QColor(0x90, 0xF0, 0x90), 1}}, 120, 120)
            << QColor(0x20, 0x60, 0xF0) << QColor();
    }

    void paintedImages() {
        QFETCH(QImage, image);
        QFETCH(QColor, dominant);
        QFETCH(QColor, lightMuted);
        // Works on the image in memory, so a failure here has nothing to do with reading or
        // decoding files.
        const Palette p = PaletteExtractor::extract(image);
        if (dominant.isValid())
            QVERIFY2(p.dominant && near(p.dominant->color, dominant, 8), describe(p.dominant, dominant));
        else
            QVERIFY(!p.dominant);
        if (lightMuted.isValid())
            QVERIFY2(p.lightMuted && near(p.lightMuted->color, lightMuted, 8),
                     describe(p.lightMuted, lightMuted));
        else
            QVERIFY2(!p.lightMuted, describe(p.lightMuted, lightMuted));
    }

    // Red is x and green is y, so all 65536 pixels differ in colour and the extractor has to merge
    // them heavily to stay within sixteen swatches.
    void manyColoursAreCutToSixteenBoxes() {
        QImage image(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                image.setPixel(x, y, qRgb(x, y, (x * 7 + y * 3) % 256));
        const Palette p = PaletteExtractor::extract(image);
        QVERIFY(!p.swatches.isEmpty());
        QVERIFY(p.swatches.size() <= 16);
        int most = 0;
        for (const Swatch &s : p.swatches)
            most = std::max(most, s.population);
        // Populations are compared, not colours, so a tie for the largest swatch may be settled
        // either way.
        QCOMPARE(p.dominant->population, most);
        // No swatch may be one that the filter rejects.
        for (const Swatch &s : p.swatches)
            QVERIFY(s.lightness > 0.05f && s.lightness < 0.95f);
    }

    void generatedCovers_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QColor>("dominant");
        QTest::addColumn<QColor>("lightMuted");
        QTest::addColumn<int>("tolerance");
        const QJsonArray covers =
            orvelle::test::ReferenceServer::fixtureManifest().value(u"covers").toArray();
        int rows = 0;
        for (const QJsonValue &v : covers) {
            const QJsonObject c = v.toObject();
            if (!c.value(u"decodable").toBool())
                continue;
            // Each cover gives two rows, one per file, and both must meet the same expected
            // colours within the same tolerance.
            for (const auto &q : {QStringLiteral("hq"), QStringLiteral("lq")}) {
                // The manifest holds paths relative to the fixtures folder. Where it gives no
                // tolerance, 8 is used, as for the painted images.
                QTest::addRow("%s %s", qPrintable(c.value(u"name").toString()), qPrintable(q))
                    << QDir(orvelle::test::ReferenceServer::fixturesDir()).filePath(c.value(q).toString())
                    << QColor(c.value(u"dominant").toString()) << QColor(c.value(u"light_muted").toString())
                    << c.value(u"tolerance").toInt(8);
                ++rows;
            }
        }
        // Without this row an empty manifest, or one with no decodable cover, would leave nothing
        // to run. The empty file name leads to the explicit check in generatedCovers, which fails
        // with a clear message.
        if (rows == 0)
            QTest::newRow("manifest") << QString() << QColor() << QColor() << 0;
    }

    void generatedCovers() {
        QFETCH(QString, file);
        QFETCH(QColor, dominant);
        QFETCH(QColor, lightMuted);
        QFETCH(int, tolerance);
        QVERIFY2(!file.isEmpty(), "the fixture manifest lists no covers");
        const Palette p = await(PaletteExtractor::extractFromFile(file));
        // Unlike the painted images, no cover here may lack a swatch: both colours have to be
        // found in each row.
        QVERIFY2(p.dominant && near(p.dominant->color, dominant, tolerance), describe(p.dominant, dominant));
        QVERIFY2(p.lightMuted && near(p.lightMuted->color, lightMuted, tolerance),
                 describe(p.lightMuted, lightMuted));
    }

    // Covers four different ways to fail: damaged image data, a file that is no image, a path that
    // does not exist and a folder in place of a file.
    void undecodableFilesFailAtOnce_data() {
        QTest::addColumn<QString>("file");
        const QString fixtures = orvelle::test::ReferenceServer::fixturesDir();
        QTest::newRow("corrupt jpeg") << QDir(fixtures).filePath(QStringLiteral("covers/corrupt_hq.jpg"));
        QTest::newRow("text") << QDir(fixtures).filePath(QStringLiteral("audio/not_audio.mp3"));
        QTest::newRow("missing") << QDir(fixtures).filePath(QStringLiteral("covers/none.jpg"));
        QTest::newRow("folder") << fixtures;
    }

    void undecodableFilesFailAtOnce() {
        QFETCH(QString, file);
        // The same error type is required on both routes: thrown directly by `decode`, and carried
        // out of the coroutine by `await`. The void casts discard results that are not needed.
        QVERIFY_THROWS_EXCEPTION(PaletteException, (void)PaletteExtractor::decode(file));
        QVERIFY_THROWS_EXCEPTION(PaletteException, (void)await(PaletteExtractor::extractFromFile(file)));
    }
};

// Runs with a core application only, which is enough because QImage needs no GUI application; the
// event loop is there for the awaited calls.
QTEST_GUILESS_MAIN(TestPaletteExtractor)
#include "test_palette_extractor.moc"
