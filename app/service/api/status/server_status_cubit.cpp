/*
 * Fetches the server info and publishes it as a sequence of immutable states, which the property
 * getters read. Each request takes a ticket before it suspends, so overlapping requests may end in
 * any order and still only the newest one's outcome is published.
 */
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

ServerStatusCubit::ServerStatusCubit(ServerStatusApi &api, QObject *parent)
    : StateHolder(std::make_shared<const ServerStatusInitial>(), parent)
    , _api(api) {}

QVariant ServerStatusCubit::version() const {
    // An absent text becomes an invalid QVariant, which QML sees as undefined, whereas an empty
    // text stays a string.
    const auto &v = state()->version();
    return v ? QVariant(*v) : QVariant();
}

QVariant ServerStatusCubit::requestMailAnnouncement() const {
    const auto &v = state()->requestMailAnnouncement();
    return v ? QVariant(*v) : QVariant();
}

QCoro::Task<void> ServerStatusCubit::getServerInfo() {
    QPointer<ServerStatusCubit> self(this);
    const quint64 ticket = ++_latest;
    emitState(std::make_shared<const ServerStatusLoading>());
    // Each branch only fills this in, so that the check on the object's life and the ticket stands
    // in one place, after the wait.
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
    // With tickets 1 and 2 under way, the answer to 1 is dropped even when it comes last. A
    // destroyed cubit is tested first, as _latest is its member.
    if (self && ticket == _latest)
        emitState(std::move(next));
}

void ServerStatusCubit::requestGetServerInfo(QObject *context, const QJSValue &done) {
    startFromQml(this, context, getServerInfo(), done);
}

} // namespace orvelle
