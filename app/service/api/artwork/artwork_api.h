#pragma once

#include "app/service/api/artwork/artwork_data.h"

#include <QCoroTask>
#include <QString>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The album cover requests.
class ArtworkApi {
public:
    // The base address used by fullApiURL is the client's at this moment.
    explicit ArtworkApi(platform::HttpClient &http);

    // The cover's path on the server; the album id is one path segment whatever it holds.
    [[nodiscard]] static QString apiURL(const QString &albumId, ArtQuality quality);
    // The whole address of the hq cover, for those who fetch it themselves.
    [[nodiscard]] QString fullApiURL(const QString &albumId) const;

    // Streams the cover to `savePath`. The client writes beside it and renames into place only when
    // the body is complete, so a failure leaves no file there. Throws platform::HttpException.
    QCoro::Task<void> downloadCover(QString albumId, ArtQuality quality, QString savePath);

private:
    platform::HttpClient &_http;
    QString _startupBaseUrl;
};

} // namespace orvelle
