#pragma once

#include "app/model/playlist.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QString>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The fetch of one playlist with its songs.
class PlaylistApi {
public:
    explicit PlaylistApi(platform::HttpClient &http)
        : _http(http) {}

    // Only 200 is taken; another 2xx is "Failed to load playlist: <status>", any failure
    // "Error fetching playlist: <text>".
    QCoro::Task<Result<Playlist>> getPlaylistContents(QString userId, QString playlistId);

private:
    platform::HttpClient &_http;
};

} // namespace orvelle
