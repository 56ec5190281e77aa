/*
 * Builds artwork values around a shared immutable body. Copies and default-constructed values
 * point at an existing body, while the constructor with arguments and withFile allocate a new one,
 * which is the difference isSameValue detects. The luminance functions work on a colour alone and
 * choose black or white to go with it.
 */
#include "app/service/api/artwork/artwork_data.h"

#include <cmath>

namespace orvelle {

// This does not recurse, because empty() builds its static value through the other constructor.
ArtworkData::ArtworkData()
    : _d(empty()._d) {}

ArtworkData::ArtworkData(std::optional<QString> hqFile, std::optional<QString> lqFile, QColor lightMutedColor,
                         QColor dominantColor, QColor contrastColor)
    : _d(std::make_shared<const Body>(
          Body{std::move(hqFile), std::move(lqFile), lightMutedColor, dominantColor, contrastColor})) {}

const ArtworkData &ArtworkData::empty() {
    static const ArtworkData value(std::nullopt, std::nullopt, QColor::fromRgb(kGrey), QColor::fromRgb(kGrey),
                                   QColor(Qt::white));
    return value;
}

QUrl ArtworkData::hqFileUrl() const {
    return _d->hqFile ? QUrl::fromLocalFile(*_d->hqFile) : QUrl();
}
QUrl ArtworkData::lqFileUrl() const {
    return _d->lqFile ? QUrl::fromLocalFile(*_d->lqFile) : QUrl();
}

ArtworkData ArtworkData::withFile(ArtQuality quality, const QString &path) const {
    const bool hq = quality == ArtQuality::hq;
    return ArtworkData(hq ? std::optional<QString>(path) : _d->hqFile,
                       hq ? _d->lqFile : std::optional<QString>(path), _d->lightMutedColor, _d->dominantColor,
                       _d->contrastColor);
}

double ArtworkData::relativeLuminance(const QColor &color) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

QColor ArtworkData::contrastFor(const QColor &color) {
    // For kGrey each channel is 158, about 0.34 once linearised. The three weights sum to one, so
    // the luminance is also 0.34 and the answer is white, as in empty().
    return relativeLuminance(color) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace orvelle
