/*
 * Turns one submission into a run of states for QML: submitting first, then success or failure,
 * depending on whether the repository call returns or throws. Text that is blank once trimmed
 * leaves the current state alone.
 */
#include "app/service/api/requests/requests_cubit.h"

#include "app/service/api/requests/requests_repository.h"
#include "app/util/errors.h"
#include "app/util/qml_bridge.h"

#include <QCoreApplication>
#include <QPointer>

namespace orvelle {

RequestsCubit::RequestsCubit(RequestsRepository &repository, QObject *parent)
    : StateHolder(std::make_shared<const RequestsInitial>(), parent)
    , _repository(repository) {}

QCoro::Task<void> RequestsCubit::submitRequest(QString message, QString category) {
    if (message.trimmed().isEmpty())
        co_return;
    // The cubit may be destroyed while the request is under way, so no member is touched after the
    // wait until this pointer has been checked.
    QPointer<RequestsCubit> self(this);
    emitState(std::make_shared<const RequestsSubmitting>());
    std::shared_ptr<const RequestsState> next;
    try {
        co_await _repository.submitMailRequest(std::move(message), std::move(category));
        next = std::make_shared<const RequestsSuccess>();
    } catch (const Exception &e) {
        next = std::make_shared<const RequestsFailure>(e.toString());
    } catch (...) {
        // Goes through Exception so that this text gets the same toString form as the failures
        // above.
        next = std::make_shared<const RequestsFailure>(
            Exception(QCoreApplication::translate("RequestsCubit", "An unexpected error occurred"))
                .toString());
    }
    if (self)
        emitState(std::move(next));
}

void RequestsCubit::requestSubmitRequest(const QString &message, const QString &category, QObject *context,
                                         const QJSValue &done) {
    startFromQml(this, context, submitRequest(message, category), done);
}

} // namespace orvelle
