/*
 * Fetches the info answer and checks only that it is a JSON object; its entries are left to the
 * caller. A failed exchange comes back as an error result while an unusable body is thrown as
 * ParseException, so callers must handle both ways.
 */
#include "app/service/api/status/server_status_api.h"

#include "platform/http/http_client.h"

namespace orvelle {

QCoro::Task<Result<QJsonObject>> ServerStatusApi::getServerInfo() {
    platform::HttpResponse response;
    try {
        response = co_await _http.get(QStringLiteral("/api/info"));
    } catch (const platform::HttpException &e) {
        co_return Result<QJsonObject>::err(QCoreApplication::translate("ServerStatusApi", "Network error: ") +
                                           (e.message().isEmpty() ? QStringLiteral("null") : e.message()));
    }
    QJsonValue json;
    try {
        json = response.json();
    } catch (const platform::HttpException &e) {
        throw ParseException(QCoreApplication::translate("ServerStatusApi", "Invalid server info: ") +
                             e.message());
    }
    // Valid JSON can still be an array or a bare value.
    if (!json.isObject())
        throw ParseException(QCoreApplication::translate(
            "ServerStatusApi", "Invalid server info: the answer is not a JSON object"));
    co_return Result<QJsonObject>::ok(json.toObject());
}

} // namespace orvelle
