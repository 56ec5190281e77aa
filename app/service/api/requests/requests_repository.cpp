#include "app/service/api/requests/requests_repository.h"

#include "app/util/errors.h"
#include "platform/http/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvelle {

namespace {

// The server's reason from a rejection body: the "message" entry of a JSON object, as text.
std::optional<QString> serverReason(const platform::HttpException &e) {
    const std::optional<QJsonValue> body = e.jsonBody();
    if (!body || !body->isObject())
        return std::nullopt;
    const QJsonValue message = body->toObject().value(QLatin1String("message"));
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

QCoro::Task<void> RequestsRepository::submitMailRequest(QString message, QString category) {
    // Built outside the co_await: g++ 12 miscompiles braced initialisers inside one.
    QJsonObject body;
    body.insert(QStringLiteral("category"), category);
    body.insert(QStringLiteral("message"), message);
    try {
        co_await _http.post(QStringLiteral("/api/mails"), body);
    } catch (const platform::HttpException &e) {
        throw Exception(serverReason(e).value_or(QStringLiteral("Failed to submit request")));
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("An unexpected error occurred"));
    }
}

} // namespace orvelle
