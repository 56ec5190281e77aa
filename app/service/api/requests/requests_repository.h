#pragma once

#include <QCoroTask>
#include <QString>

namespace orvelle {

class OfflineLibrary;
class RequestsApi;

// Sends music requests to the server's administrator.
class RequestsRepository {
public:
    explicit RequestsRepository(RequestsApi &api)
        : _api(api) {}

    // Sends the message as given. Throws orvelle::Exception: the server's "message" when it
    // rejected the request with a JSON object that has one, "Failed to submit request" for any other
    // failed exchange, "An unexpected error occurred" for anything else.
    QCoro::Task<void> submitMailRequest(QString message, QString category);

    // While its library is offline a request is refused before anything is sent.
    void setOfflineLibrary(OfflineLibrary *offline) { _offline = offline; }

private:
    RequestsApi &_api;
    OfflineLibrary *_offline = nullptr;
};

} // namespace orvelle
