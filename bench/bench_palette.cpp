// Palette extraction for a 1500×1500 JPEG cover, with and without decoding.
#include "platform/palette/palette_extractor.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using orvelle::platform::PaletteExtractor;

namespace {

// A busy cover: gradients, shapes and grain, so decoding and quantisation do realistic work.
QImage paintCover(int size) {
    // Four bytes a pixel, which the grain loop below needs to treat each scan line as an array of
    // QRgb.
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, size, size);
    field.setColorAt(0, QColor(0x1D, 0x2B, 0x53));
    field.setColorAt(0.6, QColor(0x7E, 0x25, 0x53));
    field.setColorAt(1, QColor(0xFF, 0x77, 0xA8));
    p.fillRect(image.rect(), field);
    // The fixed seed gives the same shapes and grain on every run, so figures can be compared
    // between runs.
    QRandomGenerator rng(7);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(rng.bounded(360), 80 + rng.bounded(170), 80 + rng.bounded(170), 160));
        p.setPen(Qt::NoPen);
        // For a size of 1500 the radius runs from 20 to 269.
        const int r = 20 + rng.bounded(size / 6);
        p.drawEllipse(QPoint(rng.bounded(size), rng.bounded(size)), r, r);
    }
    // Painting has to end before the pixels are written directly.
    p.end();
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // From -8 to 8, added alike to all three channels, so the grain changes brightness.
            // The bounds keep 250 + 8 at 255 instead of spilling into the next channel.
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

struct Cover {
    // Holds the file behind `path`; the folder is removed with this object.
    QTemporaryDir dir;
    QString path;
    QImage decoded;

    Cover() {
        path = dir.filePath(QStringLiteral("cover.jpg"));
        if (!paintCover(1500).save(path, "JPEG", 90))
            qFatal("cannot write the cover");
        decoded = PaletteExtractor::decode(path);
    }
};

// Built on the first call and shared by the three benchmarks. Each calls it ahead of its timed
// loop, so painting and saving the cover are not measured.
Cover &cover() {
    static Cover c;
    return c;
}

void BM_PaletteAfterDecoding(benchmark::State &state) {
    const QImage &image = cover().decoded;
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteExtractor::extract(image));
}
BENCHMARK(BM_PaletteAfterDecoding)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State &state) {
    const QString path = cover().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteExtractor::decode(path));
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

// Decodes anew in each iteration, so its figure should be near the sum of the other two.
void BM_PaletteWithDecoding(benchmark::State &state) {
    const QString path = cover().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteExtractor::extract(PaletteExtractor::decode(path)));
}
BENCHMARK(BM_PaletteWithDecoding)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv); // image plugins are found through the application
    // Takes the library's own flags out of argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
