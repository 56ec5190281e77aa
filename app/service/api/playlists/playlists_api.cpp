#include "app/service/api/playlists/playlists_api.h"

#include "app/service/api/playlists/answer_reader.h"
#include "platform/http/http_client.h"

namespace orvelle {

namespace {

PlaylistFolder readFolder(const QJsonValue &json) {
    if (!json.isObject())
        throw ParseException(QStringLiteral("PlaylistFolder: the answer is not a JSON object"));
    return PlaylistFolder::fromJson(json.toObject());
}

} // namespace

QCoro::Task<PlaylistFolder> readFolderAnswer(const platform::HttpResponse &response) {
    return readAnswerOffThread<PlaylistFolder>(response, &readFolder);
}

QCoro::Task<Result<PlaylistFolder>> PlaylistsApi::getRootPlaylistFolder(QString userId) {
    QString fault;
    try {
        const platform::HttpResponse response = co_await _http.get(
            QStringLiteral("/api/users/") + platform::pathSegment(userId) + QStringLiteral("/folders"));
        co_return Result<PlaylistFolder>::ok(co_await readFolderAnswer(response));
    } catch (const platform::HttpException &e) {
        fault = e.message();
    } catch (const ParseException &e) {
        fault = e.text();
    }
    co_return Result<PlaylistFolder>::err(QStringLiteral("Error parsing: ") + fault);
}

} // namespace orvelle
