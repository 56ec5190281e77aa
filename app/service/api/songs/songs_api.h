#pragma once

#include "app/model/song.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The catalogue search.
class SongsApi {
public:
    explicit SongsApi(platform::HttpClient &http)
        : _http(http) {}

    // The query goes out as typed, as the URL query component "q" (blanks as "+"). Errors: the HTTP
    // client's message for a failed exchange; "Invalid search answer: …" for a body that is not an
    // array of readable songs.
    QCoro::Task<Result<QList<Song>>> searchSongs(QString query);

    // "q=" and the query encoded as a form component: unreserved characters stay, a blank becomes
    // "+", everything else is percent-encoded UTF-8.
    [[nodiscard]] static QString encodeQuery(const QString &query);

private:
    platform::HttpClient &_http;
};

} // namespace orvelle
