#pragma once

#include "app/util/errors.h"

#include <QCoroTask>
#include <QJsonObject>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The server's version, request announcement and request categories.
class ServerStatusApi {
public:
    explicit ServerStatusApi(platform::HttpClient &http)
        : _http(http) {}

    // The decoded object, or "Network error: …" when the exchange fails. A body that is not a JSON
    // object throws ParseException ("Invalid server info: …").
    QCoro::Task<Result<QJsonObject>> getServerInfo();

private:
    platform::HttpClient &_http;
};

} // namespace orvelle
