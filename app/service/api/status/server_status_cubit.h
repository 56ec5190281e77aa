#pragma once

#include "app/service/api/status/server_status_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class ServerStatusApi;

// The server info for the settings and requests screens.
class ServerStatusCubit : public ORVELLE_STATE_HOLDER(ServerStatusState),
                          public QmlSingleton<ServerStatusCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::ServerStatusStateKind::Kind kind READ kind NOTIFY stateChanged)
    // Texts, or undefined when absent.
    Q_PROPERTY(QVariant version READ version NOTIFY stateChanged)
    Q_PROPERTY(QVariant requestMailAnnouncement READ requestMailAnnouncement NOTIFY stateChanged)
    Q_PROPERTY(QStringList requestMailCategories READ requestMailCategories NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)

public:
    explicit ServerStatusCubit(ServerStatusApi &api, QObject *parent = nullptr);

    [[nodiscard]] QVariant version() const;
    [[nodiscard]] QVariant requestMailAnnouncement() const;
    [[nodiscard]] QStringList requestMailCategories() const { return state()->requestMailCategories(); }
    [[nodiscard]] QString message() const { return state()->message(); }

    // Loading, then loaded or error. Never throws.
    QCoro::Task<void> getServerInfo();

    // For screens: starts without waiting; `done`, when a function, is called when it finished while
    // `context` (the asking item) still exists (see startFromQml).
    Q_INVOKABLE void requestGetServerInfo(QObject *context = nullptr, const QJSValue &done = {});

    // The three values of an info answer; throws ParseException naming the first wrong entry.
    static std::shared_ptr<const ServerStatusLoaded> readInfo(const QJsonObject &info);

private:
    ServerStatusApi &_api;
    // Only the newest request's answer is shown.
    quint64 _latest = 0;
};

} // namespace orvelle
