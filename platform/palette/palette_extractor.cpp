/*
 * Reduces an image to a short list of representative colours and assigns some of them to named
 * slots. extractFromFile sends extractFile to the thread pool, which chains decode and extract;
 * extract shrinks the image, lets quantize build the swatches, finds the dominant one and then
 * calls pickTargets, which needs it. Inside quantize the boxes share one colour array and one
 * histogram, and each box covers its own separate index range, so sorting one box leaves the
 * others intact.
 */
#include "platform/palette/palette_extractor.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <queue>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvelle::platform {
namespace {

// The packing follows kBits, but expand5 and the shifts by 3 in quantize assume 5 bits, so these
// have to change together.
constexpr int kBits = 5;
constexpr int kLevels = 1 << kBits;
constexpr int kHistogramSize = kLevels * kLevels * kLevels;

// Colours in the quantised space are packed as rrrrrgggggbbbbb.
constexpr int red5(int c) {
    return (c >> (2 * kBits)) & (kLevels - 1);
}
constexpr int green5(int c) {
    return (c >> kBits) & (kLevels - 1);
}
constexpr int blue5(int c) {
    return c & (kLevels - 1);
}
// Refills the low three bits from the top ones so the 5-bit range spans the full 8-bit range: 16
// gives 128 | 4 = 132.
constexpr int expand5(int v) {
    return (v << 3) | (v >> 2);
} // 31 → 255, 0 → 0

struct Hsl {
    float h = 0, s = 0, l = 0;
};

Hsl toHsl(int r, int g, int b) {
    const float rf = r / 255.0f, gf = g / 255.0f, bf = b / 255.0f;
    const float max = std::max({rf, gf, bf});
    const float min = std::min({rf, gf, bf});
    const float delta = max - min;
    Hsl out;
    out.l = (max + min) / 2.0f;
    // Greys leave with hue and saturation 0. This also protects the divisions below: delta is 0
    // whenever lightness is exactly 0 or 1, where the saturation divisor would be 0.
    if (delta <= 0.0f)
        return out;
    float h;
    if (max == rf)
        h = std::fmod((gf - bf) / delta, 6.0f);
    else if (max == gf)
        h = (bf - rf) / delta + 2.0f;
    else
        h = (rf - gf) / delta + 4.0f;
    h = std::fmod(h * 60.0f, 360.0f);
    // fmod keeps the sign of its input, so a red leaning towards blue comes out negative: (255, 0,
    // 128) gives about -30 and becomes about 330.
    if (h < 0)
        h += 360.0f;
    out.h = h;
    out.s = delta / (1.0f - std::fabs(2.0f * out.l - 1.0f));
    return out;
}

// The default filter: near black, near white, and the band of desaturated reds and oranges that
// skin tones fall in, none of which make useful accent colours.
bool isIgnored(const Hsl &hsl) {
    const bool nearBlack = hsl.l <= 0.05f;
    const bool nearWhite = hsl.l >= 0.95f;
    // Greys have hue 0 from toHsl, so they fall outside this band and are dropped only for extreme
    // lightness.
    const bool redILine = hsl.h >= 10.0f && hsl.h <= 37.0f && hsl.s <= 0.82f;
    return nearBlack || nearWhite || redILine;
}

Swatch makeSwatch(int r, int g, int b, int population) {
    const Hsl hsl = toHsl(r, g, b);
    return Swatch{QColor(r, g, b), population, hsl.h, hsl.s, hsl.l};
}

// A box of the colour cube over a contiguous range of the distinct-colour array.
class Box {
public:
    // Both bounds are inclusive and the range must hold at least one colour. The array and
    // histogram are borrowed and must outlive the box.
    Box(std::vector<int> *colors, const std::array<int, kHistogramSize> *histogram, int lower, int upper)
        : _colors(colors)
        , _histogram(histogram)
        , _lower(lower)
        , _upper(upper) {
        fit();
    }

    // Counts levels inclusively, so a single colour has volume 1 and a box with two or more
    // distinct colours has at least 2.
    [[nodiscard]] int volume() const {
        return (_max[0] - _min[0] + 1) * (_max[1] - _min[1] + 1) * (_max[2] - _min[2] + 1);
    }
    [[nodiscard]] bool canSplit() const { return _upper > _lower; }

    // Cuts the box at the population median along its longest side; this box keeps the lower half.
    Box split() {
        const int dim = longestDimension();
        // Rotates the channels so the longest side sits in the top bits and the other two break
        // ties. For dim 1 the order is green, blue, red.
        const auto key = [dim](int c) {
            const int comps[3] = {red5(c), green5(c), blue5(c)};
            return (comps[dim] << (2 * kBits)) | (comps[(dim + 1) % 3] << kBits) | comps[(dim + 2) % 3];
        };
        std::sort(_colors->begin() + _lower, _colors->begin() + _upper + 1,
                  [&key](int a, int b) { return key(a) < key(b); });

        const int midpoint = _population / 2;
        int splitPoint = _lower;
        int count = 0;
        for (int i = _lower; i <= _upper; ++i) {
            count += (*_histogram)[(*_colors)[i]];
            if (count >= midpoint) {
                // Stopping at _upper - 1 leaves at least one colour for the upper half. With
                // populations 1, 1, 10 the midpoint is 6 and is reached at the last index; the
                // clamp moves the cut back one, giving two colours below and one above. Needs
                // canSplit() to be true.
                splitPoint = std::min(_upper - 1, i);
                break;
            }
        }
        // The upper half must be built before _upper is overwritten, as it takes the old bound.
        Box upper(_colors, _histogram, splitPoint + 1, _upper);
        _upper = splitPoint;
        fit();
        return upper;
    }

    [[nodiscard]] Swatch average() const {
        qint64 r = 0, g = 0, b = 0, total = 0;
        for (int i = _lower; i <= _upper; ++i) {
            const int c = (*_colors)[i];
            const qint64 n = (*_histogram)[c];
            r += n * red5(c);
            g += n * green5(c);
            b += n * blue5(c);
            total += n;
        }
        // The mean is rounded in 5-bit space and then expanded: three pixels at level 10 and one
        // at 20 average 12.5, round to 13 and expand to 107. The total cannot be 0, since quantize
        // lists only colours with a non-zero count.
        const auto mean = [total](qint64 sum) { return int(std::lround(double(sum) / double(total))); };
        return makeSwatch(expand5(mean(r)), expand5(mean(g)), expand5(mean(b)), int(total));
    }

private:
    void fit() {
        // Starts from inverted limits so the first colour sets both ends. Has to run again after
        // the range changes, or volume and median would describe the old box.
        _min = {kLevels, kLevels, kLevels};
        _max = {-1, -1, -1};
        _population = 0;
        for (int i = _lower; i <= _upper; ++i) {
            const int c = (*_colors)[i];
            const int comps[3] = {red5(c), green5(c), blue5(c)};
            for (int k = 0; k < 3; ++k) {
                _min[k] = std::min(_min[k], comps[k]);
                _max[k] = std::max(_max[k], comps[k]);
            }
            _population += (*_histogram)[c];
        }
    }

    [[nodiscard]] int longestDimension() const {
        const int r = _max[0] - _min[0], g = _max[1] - _min[1], b = _max[2] - _min[2];
        if (r >= g && r >= b)
            return 0;
        if (g >= r && g >= b)
            return 1;
        return 2;
    }

    std::vector<int> *_colors;
    const std::array<int, kHistogramSize> *_histogram;
    int _lower;
    int _upper;
    std::array<int, 3> _min{};
    std::array<int, 3> _max{};
    int _population = 0;
};

struct Target {
    float minSaturation, targetSaturation, maxSaturation;
    float minLightness, targetLightness, maxLightness;
    // A pointer to member, so pickTargets can fill the matching Palette field from the table.
    std::optional<Swatch> Palette::*slot;
};

// The weights add up to 1, so a swatch that hits both targets exactly and is as populous as the
// dominant one scores 1.
constexpr float kSaturationWeight = 0.24f;
constexpr float kLightnessWeight = 0.52f;
constexpr float kPopulationWeight = 0.24f;

// The standard targets in the order they claim swatches.
const Target kTargets[] = {
    {0.35f, 1.0f, 1.0f, 0.55f, 0.74f, 1.0f, &Palette::lightVibrant},
    {0.35f, 1.0f, 1.0f, 0.3f, 0.5f, 0.7f, &Palette::vibrant},
    {0.35f, 1.0f, 1.0f, 0.0f, 0.26f, 0.45f, &Palette::darkVibrant},
    {0.0f, 0.3f, 0.4f, 0.55f, 0.74f, 1.0f, &Palette::lightMuted},
    {0.0f, 0.3f, 0.4f, 0.3f, 0.5f, 0.7f, &Palette::muted},
    {0.0f, 0.3f, 0.4f, 0.0f, 0.26f, 0.45f, &Palette::darkMuted},
};

QList<Swatch> quantize(const QImage &argb, int maxColors) {
    // Large, but one per extraction; static storage would not be safe across pool threads.
    auto histogram = std::make_unique<std::array<int, kHistogramSize>>();
    histogram->fill(0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) == 0)
                continue; // fully transparent pixels carry no visible colour
            // Dropping three bits per channel turns (200, 100, 50) into levels 25, 12, 6, packed
            // as 25600 + 384 + 6 = 25990.
            const int c = ((qRed(p) >> 3) << (2 * kBits)) | ((qGreen(p) >> 3) << kBits) | (qBlue(p) >> 3);
            ++(*histogram)[c];
        }
    }

    std::vector<int> colors;
    for (int c = 0; c < kHistogramSize; ++c) {
        if ((*histogram)[c] == 0)
            continue;
        if (isIgnored(toHsl(expand5(red5(c)), expand5(green5(c)), expand5(blue5(c))))) {
            (*histogram)[c] = 0;
            continue;
        }
        colors.push_back(c);
    }

    QList<Swatch> swatches;
    if (colors.empty())
        return swatches;
    // With few enough colours nothing needs merging, so each becomes a swatch with its exact pixel
    // count.
    if (int(colors.size()) <= maxColors) {
        for (int c : colors)
            swatches.append(
                makeSwatch(expand5(red5(c)), expand5(green5(c)), expand5(blue5(c)), (*histogram)[c]));
        return swatches;
    }

    const auto byVolume = [](const Box &a, const Box &b) { return a.volume() < b.volume(); };
    std::priority_queue<Box, std::vector<Box>, decltype(byVolume)> queue(byVolume);
    queue.emplace(&colors, histogram.get(), 0, int(colors.size()) - 1);
    std::vector<Box> done;
    // Each split replaces one box with two, so the total grows by one per split and stops at
    // maxColors. With maxColors 1 the loop never runs and the whole range is averaged as one box.
    while (int(queue.size() + done.size()) < maxColors && !queue.empty()) {
        Box box = queue.top();
        queue.pop();
        if (!box.canSplit()) {
            done.push_back(box); // every box left is a single colour
            continue;
        }
        Box upper = box.split();
        queue.push(box);
        queue.push(upper);
    }
    while (!queue.empty()) {
        done.push_back(queue.top());
        queue.pop();
    }
    for (const Box &box : done) {
        const Swatch s = box.average();
        // The mean of accepted colours can itself land in an ignored range, so the filter runs
        // again and the list may end up shorter than maxColors, even empty.
        if (!isIgnored(Hsl{s.hue, s.saturation, s.lightness}))
            swatches.append(s);
    }
    return swatches;
}

void pickTargets(Palette &palette) {
    if (!palette.dominant)
        return;
    const float maxPopulation = float(palette.dominant->population);
    std::vector<bool> used(palette.swatches.size(), false);
    for (const Target &t : kTargets) {
        int best = -1;
        float bestScore = 0;
        for (int i = 0; i < palette.swatches.size(); ++i) {
            const Swatch &s = palette.swatches[i];
            if (used[i] || s.saturation < t.minSaturation || s.saturation > t.maxSaturation ||
                s.lightness < t.minLightness || s.lightness > t.maxLightness)
                continue;
            // For the vibrant target, saturation 0.8, lightness 0.5 and half the dominant
            // population score 0.192 + 0.52 + 0.12 = 0.832.
            const float score = kSaturationWeight * (1.0f - std::fabs(s.saturation - t.targetSaturation)) +
                                kLightnessWeight * (1.0f - std::fabs(s.lightness - t.targetLightness)) +
                                kPopulationWeight * (float(s.population) / maxPopulation);
            // The first candidate is taken whatever its score; after that the strict comparison
            // keeps the earlier swatch on a tie.
            if (best < 0 || score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        // Without a candidate in range the slot stays empty; there is no fallback to a near miss.
        if (best >= 0) {
            palette.*(t.slot) = palette.swatches[best];
            used[best] = true;
        }
    }
}

// Carries the result back from the pool thread: either a palette, or no palette and the error
// text.
struct FileOutcome {
    std::optional<Palette> palette;
    QString error;
};

// Turns standard exceptions into text, so extractFromFile reports failures of other kinds as
// PaletteException too.
FileOutcome extractFile(const QString &path, const PaletteExtractor::Options &options) {
    try {
        return FileOutcome{PaletteExtractor::extract(PaletteExtractor::decode(path), options), {}};
    } catch (const PaletteException &e) {
        return FileOutcome{std::nullopt, e.message()};
    } catch (const std::exception &e) {
        return FileOutcome{std::nullopt, QString::fromLocal8Bit(e.what())};
    }
}

} // namespace

Palette PaletteExtractor::extract(const QImage &image, const Options &options) {
    Palette palette;
    if (image.isNull())
        return palette;

    QImage sampled = image;
    const qint64 area = qint64(image.width()) * image.height();
    if (options.resizeArea > 0 && area > options.resizeArea) {
        // The square root spreads the area reduction over both sides. For 1000×500 and the default
        // area the ratio is about 0.158, giving 159×80; rounding up can slightly exceed
        // resizeArea, and max keeps a very thin image at least one pixel wide and high.
        const double ratio = std::sqrt(double(options.resizeArea) / double(area));
        const int w = std::max(1, int(std::ceil(image.width() * ratio)));
        const int h = std::max(1, int(std::ceil(image.height() * ratio)));
        // Fast scaling picks existing pixels instead of blending neighbours, so no mixed colours
        // enter the histogram.
        sampled = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // quantize reads scan lines directly as 32-bit QRgb values, so other pixel layouts must be
    // converted first.
    if (sampled.format() != QImage::Format_ARGB32 && sampled.format() != QImage::Format_RGB32)
        sampled = sampled.convertToFormat(QImage::Format_ARGB32);

    palette.swatches = quantize(sampled, std::max(1, options.maxColors));
    for (const Swatch &s : palette.swatches) {
        // On equal populations the earlier swatch stays dominant.
        if (!palette.dominant || s.population > palette.dominant->population)
            palette.dominant = s;
    }
    pickTargets(palette);
    return palette;
}

QImage PaletteExtractor::decode(const QString &path) {
    if (!QFileInfo(path).isFile())
        throw PaletteException(QStringLiteral("Cannot decode image %1: no such file").arg(path));
    QImageReader reader(path);
    reader.setAutoTransform(false); // orientation does not change colours
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw PaletteException(QStringLiteral("Cannot decode image %1: %2").arg(path, reader.errorString()));
    image.setDevicePixelRatio(1.0);
    return image;
}

// Path and options are taken by value so the coroutine owns them while it is suspended.
QCoro::Task<Palette> PaletteExtractor::extractFromFile(QString path, Options options) {
    FileOutcome outcome = co_await QtConcurrent::run(&extractFile, path, options);
    if (!outcome.palette)
        throw PaletteException(outcome.error);
    co_return std::move(*outcome.palette);
}

} // namespace orvelle::platform
