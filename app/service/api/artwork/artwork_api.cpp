/*
 * Builds cover paths and hands downloads to the HTTP client by path alone, while fullApiURL puts
 * the base address copied at construction in front of the path.
 */
#include "app/service/api/artwork/artwork_api.h"

#include "platform/http/http_client.h"

namespace orvelle {

ArtworkApi::ArtworkApi(platform::HttpClient &http)
    : _http(http)
    , _startupBaseUrl(http.baseUrl()) {}

QString ArtworkApi::apiURL(const QString &albumId, ArtQuality quality) {
    return QStringLiteral("/api/images/covers/") + platform::pathSegment(albumId) + QLatin1Char('/') +
           (quality == ArtQuality::hq ? QStringLiteral("hq") : QStringLiteral("lq"));
}

QString ArtworkApi::fullApiURL(const QString &albumId) const {
    QString base = _startupBaseUrl;
    // apiURL begins with a slash, so all trailing ones are dropped first; a base with none, one or
    // several gives the same address.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + apiURL(albumId, ArtQuality::hq);
}

QCoro::Task<void> ArtworkApi::downloadCover(QString albumId, ArtQuality quality, QString savePath) {
    co_await _http.download(apiURL(albumId, quality), savePath);
}

} // namespace orvelle
