/*
 * Posts a user name and password to the server and turns the answer into a LoggedInUser or a
 * translated error text. login() builds the request, awaits the client and hands the parsed body
 * to readLogin(), which checks the fields before copying them. An HttpException from the exchange
 * or from the parsing comes back as an err result, so callers have one place to look. Nothing is
 * stored here.
 */
#include "app/service/api/auth/auth_api.h"

#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace orvelle {

Result<LoggedInUser> AuthApi::readLogin(const QJsonValue &answer) {
    if (!answer.isObject())
        return Result<LoggedInUser>::err(
            QCoreApplication::translate("AuthApi", "Invalid login answer: not a JSON object"));
    const QJsonObject o = answer.toObject();
    // The order decides which field is named when several are wrong. A missing key gives an
    // undefined value, which fails isString() just as a number or null does; an empty text passes.
    for (const char *key : {"id", "username", "token"}) {
        if (!o.value(QLatin1String(key)).isString())
            return Result<LoggedInUser>::err(
                QCoreApplication::translate("AuthApi", "Invalid login answer: \"%1\" is not a text")
                    .arg(QLatin1String(key)));
    }
    const QString token = o.value(QLatin1String("token")).toString();
    // Only 0x20 to 0x7e pass: "ab\n" is refused at 0x0a and "é" at 0xe9.
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return Result<LoggedInUser>::err(QCoreApplication::translate(
                "AuthApi", "Invalid login answer: \"token\" holds characters a header cannot carry"));
    }
    LoggedInUser user;
    user.id = o.value(QLatin1String("id")).toString();
    user.username = o.value(QLatin1String("username")).toString();
    user.token = token;
    return Result<LoggedInUser>::ok(std::move(user));
}

QCoro::Task<Result<LoggedInUser>> AuthApi::login(QString username, QString password) {
    // Built outside the co_await: g++ 12 miscompiles braced initialisers inside one.
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    platform::HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/users/login");
    request.jsonBody = body;
    // Whatever login is stored (even an unreadable one) has no say in getting a new one.
    request.anonymous = true;
    platform::HttpResponse response;
    try {
        response = co_await _http.send(std::move(request));
    } catch (const platform::HttpException &e) {
        // Any other status gets the network prefix, with "null" filling in for an empty message.
        if (e.status() == 401)
            co_return Result<LoggedInUser>::err(
                QCoreApplication::translate("AuthApi", "Invalid username or password"));
        co_return Result<LoggedInUser>::err(QCoreApplication::translate("AuthApi", "Network error: ") +
                                            (e.message().isEmpty() ? QStringLiteral("null") : e.message()));
    }
    // A separate try, so that an HttpException raised while parsing the body is reported as an
    // invalid answer and not as a network error.
    try {
        co_return readLogin(response.json());
    } catch (const platform::HttpException &e) {
        co_return Result<LoggedInUser>::err(QCoreApplication::translate("AuthApi", "Invalid login answer: ") +
                                            e.message());
    }
}

} // namespace orvelle
