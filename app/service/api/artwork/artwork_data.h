#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace orvelle {

enum class ArtQuality { hq, lq };

// An album's cached cover files and the colours the player paints with. Immutable and cheap to
// copy: copies share one body, so `isSameValue` tells a value handed out again from a new one.
class ArtworkData {
    Q_GADGET
    Q_PROPERTY(QString hqFile READ hqFilePath CONSTANT)
    Q_PROPERTY(QString lqFile READ lqFilePath CONSTANT)
    Q_PROPERTY(QUrl hqFileUrl READ hqFileUrl CONSTANT)
    Q_PROPERTY(QUrl lqFileUrl READ lqFileUrl CONSTANT)
    Q_PROPERTY(QColor lightMutedColor READ lightMutedColor CONSTANT)
    Q_PROPERTY(QColor dominantColor READ dominantColor CONSTANT)
    Q_PROPERTY(QColor contrastColor READ contrastColor CONSTANT)

public:
    // The shared empty value.
    ArtworkData();
    ArtworkData(std::optional<QString> hqFile, std::optional<QString> lqFile, QColor lightMutedColor,
                QColor dominantColor, QColor contrastColor);

    // No cover: no files, grey colours, white contrast.
    [[nodiscard]] static const ArtworkData &empty();

    [[nodiscard]] const std::optional<QString> &hqFile() const { return _d->hqFile; }
    [[nodiscard]] const std::optional<QString> &lqFile() const { return _d->lqFile; }
    [[nodiscard]] const std::optional<QString> &file(ArtQuality quality) const {
        return quality == ArtQuality::hq ? _d->hqFile : _d->lqFile;
    }
    [[nodiscard]] QColor lightMutedColor() const { return _d->lightMutedColor; }
    [[nodiscard]] QColor dominantColor() const { return _d->dominantColor; }
    [[nodiscard]] QColor contrastColor() const { return _d->contrastColor; }

    [[nodiscard]] QString hqFilePath() const { return _d->hqFile.value_or(QString()); }
    [[nodiscard]] QString lqFilePath() const { return _d->lqFile.value_or(QString()); }
    [[nodiscard]] QUrl hqFileUrl() const;
    [[nodiscard]] QUrl lqFileUrl() const;

    // The same value with `path` as the file of `quality`; colours and the other file unchanged.
    [[nodiscard]] ArtworkData withFile(ArtQuality quality, const QString &path) const;
    [[nodiscard]] bool isSameValue(const ArtworkData &other) const { return _d == other._d; }

    // WCAG relative luminance over linearised sRGB channels.
    [[nodiscard]] static double relativeLuminance(const QColor &color);
    // Black on light colours (luminance above 0.5), white otherwise.
    [[nodiscard]] static QColor contrastFor(const QColor &color);

    static constexpr QRgb kGrey = 0xFF9E9E9E;
    static constexpr QRgb kGrey900 = 0xFF212121;

private:
    struct Body {
        std::optional<QString> hqFile;
        std::optional<QString> lqFile;
        QColor lightMutedColor;
        QColor dominantColor;
        QColor contrastColor;
    };
    std::shared_ptr<const Body> _d;
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::ArtworkData)
