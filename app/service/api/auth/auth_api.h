#pragma once

#include "app/model/user.h"
#include "app/util/errors.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

namespace orvelle {

namespace platform {
class HttpClient;
}

// The login request. The server's other endpoints need the token this returns.
class AuthApi {
public:
    explicit AuthApi(platform::HttpClient &http)
        : _http(http) {}

    // Error messages: "Invalid username or password" for 401, "Network error: …" for any other
    // failed exchange, "Invalid login answer: …" when a success answer lacks the login's fields.
    QCoro::Task<Result<LoggedInUser>> login(QString username, QString password);

    // A success answer's fields as text; anything else is a fault that names the first missing field.
    static Result<LoggedInUser> readLogin(const QJsonValue &answer);

private:
    platform::HttpClient &_http;
};

} // namespace orvelle
