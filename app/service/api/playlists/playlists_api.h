#pragma once

#include "app/model/playlist_folder.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QString>

namespace orvelle {

namespace platform {
class HttpClient;
struct HttpResponse;
} // namespace platform

// The fetch of a user's whole library tree.
class PlaylistsApi {
public:
    explicit PlaylistsApi(platform::HttpClient &http)
        : _http(http) {}

    // Any failure, of the exchange or of reading the answer, is "Error parsing: " and its text.
    QCoro::Task<Result<PlaylistFolder>> getRootPlaylistFolder(QString userId);

    [[nodiscard]] platform::HttpClient &httpClient() const { return _http; }

private:
    platform::HttpClient &_http;
};

// The answer's JSON read as a library tree, off the event loop. Throws ParseException or HttpException.
QCoro::Task<PlaylistFolder> readFolderAnswer(const platform::HttpResponse &response);

} // namespace orvelle
