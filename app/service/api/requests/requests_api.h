#pragma once

#include "app/util/errors.h"

#include <QCoroTask>
#include <QString>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The music request sent to the server's administrator.
class RequestsApi {
public:
    explicit RequestsApi(platform::HttpClient &http)
        : _http(http) {}

    // Posts the message as given. Err: the server's "message" when it rejected the request with a
    // JSON object that has one, otherwise "Failed to submit request" for any failed exchange.
    QCoro::Task<Result<void>> submitMailRequest(QString message, QString category);

private:
    platform::HttpClient &_http;
};

} // namespace orvelle
