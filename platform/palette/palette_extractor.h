#pragma once

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace orvelle::platform {

// An image file that cannot be decoded.
class PaletteException : public std::runtime_error {
public:
    explicit PaletteException(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

// One representative colour of an image and how many sampled pixels it stands for.
struct Swatch {
    QColor color;
    int population = 0;
    float hue = 0;        // degrees, [0, 360)
    float saturation = 0; // HSL, [0, 1]
    float lightness = 0;  // HSL, [0, 1]
};

struct Palette {
    QList<Swatch> swatches;
    std::optional<Swatch> dominant; // the most populous swatch
    // The six standard targets, picked in this order, each swatch used by at most one of them.
    std::optional<Swatch> lightVibrant;
    std::optional<Swatch> vibrant;
    std::optional<Swatch> darkVibrant;
    std::optional<Swatch> lightMuted;
    std::optional<Swatch> muted;
    std::optional<Swatch> darkMuted;
};

// Median-cut palette: the image is sampled down to about 112×112 pixels, quantised to 5 bits per
// channel, cut into at most 16 boxes (always splitting the box of largest volume), and each box's
// population-weighted mean becomes a swatch. Near-black, near-white and the skin-tone band of hues
// are left out. Targets then score swatches by closeness of saturation and lightness to the target
// and by population.
struct PaletteOptions {
    int maxColors = 16;
    int resizeArea = 112 * 112; // 0 or less: use every pixel
};

class PaletteExtractor {
public:
    using Options = PaletteOptions;

    // Pure computation; safe on any thread. A null image gives an empty palette.
    [[nodiscard]] static Palette extract(const QImage &image, const Options &options = {});

    // Decodes at a device pixel ratio of 1. Throws PaletteException when the file is missing or is not
    // an image Qt can read. Safe on any thread.
    [[nodiscard]] static QImage decode(const QString &path);

    // Decoding and extraction on the global thread pool; the caller's thread only waits. Throws
    // PaletteException at once when the file cannot be decoded.
    static QCoro::Task<Palette> extractFromFile(QString path, Options options = {});
};

} // namespace orvelle::platform
