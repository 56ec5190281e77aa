/*
 * Checks the info object and builds the loaded state from it. The two optional texts share one
 * helper and the category list is walked entry by entry. The first value of a wrong type ends the
 * reading with ParseException, so no half-filled state comes out.
 */
#include "app/service/api/status/server_status_cubit.h"

#include "app/util/errors.h"

#include <QCoreApplication>
#include <QJsonArray>

// The reader of the server's info answer, apart from the cubit so that it builds on its own.
namespace orvelle {

namespace {

// Missing or null reads as absent; anything but text is a fault.
std::optional<QString> optionalText(const QJsonObject &info, const QString &key) {
    // A key that is not there yields Undefined, so absence can be told from a text of zero length,
    // which is kept as a present value.
    const QJsonValue v = info.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw ParseException(
            QCoreApplication::translate("ServerStatusCubit", "Invalid server info: \"%1\" is not a text")
                .arg(key));
    return v.toString();
}

} // namespace

std::shared_ptr<const ServerStatusLoaded> ServerStatusCubit::readInfo(const QJsonObject &info) {
    std::optional<QString> version = optionalText(info, QStringLiteral("version"));
    std::optional<QString> announcement = optionalText(info, QStringLiteral("request_mail_announcement"));
    QStringList categories;
    // Absence is not kept apart here: missing, null and [] all give an empty list.
    const QJsonValue list = info.value(QLatin1String("request_mail_categories"));
    if (!list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            throw ParseException(QCoreApplication::translate(
                "ServerStatusCubit", "Invalid server info: \"request_mail_categories\" is not a list"));
        for (const QJsonValue &category : list.toArray()) {
            // One bad entry rejects the whole answer: ["a", 1] throws instead of yielding just
            // "a".
            if (!category.isString())
                throw ParseException(QStringLiteral(
                    "Invalid server info: \"request_mail_categories\" holds an entry that is not a text"));
            categories.append(category.toString());
        }
    }
    return std::make_shared<const ServerStatusLoaded>(std::move(version), std::move(announcement),
                                                      std::move(categories));
}

} // namespace orvelle
