#pragma once

#include "app/service/api/requests/requests_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class RequestsRepository;

// Tracks the submission of a music request.
class RequestsCubit : public ORVELLE_STATE_HOLDER(RequestsState), public QmlSingleton<RequestsCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::RequestsStateKind::Kind kind READ kind NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)

public:
    explicit RequestsCubit(RequestsRepository &repository, QObject *parent = nullptr);

    [[nodiscard]] QString message() const { return state()->message(); }

    // A message that is blank once trimmed sends nothing and changes nothing; any other is sent as
    // typed.
    QCoro::Task<void> submitRequest(QString message, QString category);

    // For screens: starts without waiting; `done`, when a function, is called when it finished while
    // `context` (the asking item) still exists (see startFromQml).
    Q_INVOKABLE void requestSubmitRequest(const QString &message, const QString &category,
                                          QObject *context = nullptr, const QJSValue &done = {});

private:
    RequestsRepository &_repository;
};

} // namespace orvelle
