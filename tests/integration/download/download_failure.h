#pragma once

#include "app/model/remote_file.h"
#include "app/service/api/download/download_api.h"
#include "platform/http/http_client.h"

#include <QCoroTask>

namespace orvelle::test {

// The download's failure as its text; empty when it succeeded. (QCoro's waitFor never returns from
// a task that throws.)
inline QCoro::Task<QString> failureOf(DownloadApi &api, RemoteFile file) {
    try {
        co_await api.downloadFile(file.id, file.localPath(), {});
    } catch (const platform::HttpException &e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace orvelle::test
