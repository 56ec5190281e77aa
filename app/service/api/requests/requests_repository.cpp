/*
 * Sends a music request through the API and turns its Result into exceptions, refusing up front
 * while offline.
 */
#include "app/service/api/requests/requests_repository.h"

#include "app/service/api/requests/requests_api.h"
#include "app/service/offline/offline_library.h"
#include "app/util/errors.h"

#include <QCoreApplication>

#include <optional>

namespace orvelle {

QCoro::Task<void> RequestsRepository::submitMailRequest(QString message, QString category) {
    if (_offline && _offline->isOffline())
        throw Exception(OfflineLibrary::offlineMessage());
    std::optional<Result<void>> sent;
    try {
        sent = co_await _api.submitMailRequest(std::move(message), std::move(category));
    } catch (const std::exception &) {
        throw Exception(QCoreApplication::translate("RequestsRepository", "An unexpected error occurred"));
    }
    // Checked outside the try, so the API's own error reaches the caller and is not replaced by
    // the general text above.
    if (sent->isErr())
        throw sent->error();
}

} // namespace orvelle
