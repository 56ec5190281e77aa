#include "app/service/api/status/server_status_cubit.h"

#include "app/service/api/status/server_status_api.h"
#include "app/util/errors.h"
#include "app/util/logging.h"
#include "app/util/qml_bridge.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace orvelle {

namespace {

// Missing or null reads as absent; anything but text is a fault.
std::optional<QString> optionalText(const QJsonObject &info, const QString &key) {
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

ServerStatusCubit::ServerStatusCubit(ServerStatusApi &api, QObject *parent)
    : StateHolder(std::make_shared<const ServerStatusInitial>(), parent)
    , _api(api) {}

QVariant ServerStatusCubit::version() const {
    const auto &v = state()->version();
    return v ? QVariant(*v) : QVariant();
}

QVariant ServerStatusCubit::requestMailAnnouncement() const {
    const auto &v = state()->requestMailAnnouncement();
    return v ? QVariant(*v) : QVariant();
}

std::shared_ptr<const ServerStatusLoaded> ServerStatusCubit::readInfo(const QJsonObject &info) {
    std::optional<QString> version = optionalText(info, QStringLiteral("version"));
    std::optional<QString> announcement = optionalText(info, QStringLiteral("request_mail_announcement"));
    QStringList categories;
    const QJsonValue list = info.value(QLatin1String("request_mail_categories"));
    if (!list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            throw ParseException(QCoreApplication::translate(
                "ServerStatusCubit", "Invalid server info: \"request_mail_categories\" is not a list"));
        for (const QJsonValue &category : list.toArray()) {
            if (!category.isString())
                throw ParseException(QStringLiteral(
                    "Invalid server info: \"request_mail_categories\" holds an entry that is not a text"));
            categories.append(category.toString());
        }
    }
    return std::make_shared<const ServerStatusLoaded>(std::move(version), std::move(announcement),
                                                      std::move(categories));
}

QCoro::Task<void> ServerStatusCubit::getServerInfo() {
    QPointer<ServerStatusCubit> self(this);
    const quint64 ticket = ++_latest;
    emitState(std::make_shared<const ServerStatusLoading>());
    std::shared_ptr<const ServerStatusState> next;
    try {
        const Result<QJsonObject> result = co_await _api.getServerInfo();
        if (result.isOk()) {
            next = readInfo(result.value());
        } else {
            qCDebug(lcServerStatus, "Server info not available: %s",
                    qUtf8Printable(result.error().toString()));
            next = std::make_shared<const ServerStatusError>();
        }
    } catch (const ParseException &e) {
        qCWarning(lcServerStatus, "%s", qUtf8Printable(e.text()));
        next = std::make_shared<const ServerStatusError>(Exception(e.text()).toString());
    } catch (const std::exception &e) {
        next = std::make_shared<const ServerStatusError>(Exception(QString::fromUtf8(e.what())).toString());
    }
    if (self && ticket == _latest)
        emitState(std::move(next));
}

void ServerStatusCubit::requestGetServerInfo(const QJSValue &done) {
    startFromQml(this, getServerInfo(), done);
}

} // namespace orvelle
