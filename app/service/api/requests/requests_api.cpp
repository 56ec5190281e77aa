/*
 * Posts a request as JSON and turns a rejection into an Err with the most telling text available.
 * The server's own reason comes first, the fixed text second.
 */
#include "app/service/api/requests/requests_api.h"

#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace orvelle {

namespace {

// The server's reason from a rejection body: the "message" entry of a JSON object, as text.
std::optional<QString> serverReason(const platform::HttpException &e) {
    const std::optional<QJsonValue> body = e.jsonBody();
    if (!body || !body->isObject())
        return std::nullopt;
    const QJsonValue message = body->toObject().value(QLatin1String("message"));
    // Any JSON type becomes text: 42 gives "42", and ["a","b"] gives the same array in compact
    // form. QJsonDocument takes only objects and arrays, so the simple types are converted by
    // hand. An empty string still counts as a reason; only null or a missing entry leads to the
    // fallback.
    switch (message.type()) {
    case QJsonValue::String:
        return message.toString();
    case QJsonValue::Double:
        return QString::number(message.toDouble());
    case QJsonValue::Bool:
        return message.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(message.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<Result<void>> RequestsApi::submitMailRequest(QString message, QString category) {
    // Built outside the co_await: g++ 12 miscompiles braced initialisers inside one.
    QJsonObject body;
    body.insert(QStringLiteral("category"), category);
    body.insert(QStringLiteral("message"), message);
    // Only HttpException becomes an Err; any other exception leaves through the task and is
    // handled by RequestsRepository.
    try {
        co_await _http.post(QStringLiteral("/api/mails"), body);
    } catch (const platform::HttpException &e) {
        co_return Result<void>::err(
            serverReason(e).value_or(QCoreApplication::translate("RequestsApi", "Failed to submit request")));
    }
    co_return Result<void>::ok();
}

} // namespace orvelle
