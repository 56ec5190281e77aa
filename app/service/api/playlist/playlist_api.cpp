/*
 * Requests one user's playlist over HTTP and parses the answer off the calling thread. HTTP and
 * parse exceptions become error Results carrying a failure kind, so callers need not catch those
 * two.
 */
#include "app/service/api/playlist/playlist_api.h"

#include "app/model/model_readers.h"
#include "app/util/answer_reader.h"
#include "platform/http/http_client.h"

#include <QCoreApplication>

namespace orvelle {

QCoro::Task<Result<Playlist>> PlaylistApi::getPlaylistContents(QString userId, QString playlistId) {
    // Declared outside the try so that both handlers can fill them for the one error return at the
    // end.
    QString fault;
    FailureKind::Kind kind = FailureKind::Kind::Other;
    try {
        const platform::HttpResponse response =
            co_await _http.get(QStringLiteral("/api/users/") + platform::pathSegment(userId) +
                               QStringLiteral("/playlists/") + platform::pathSegment(playlistId));
        if (response.status != 200)
            co_return Result<Playlist>::err(
                QCoreApplication::translate("PlaylistApi", "Failed to load playlist: ") +
                    QString::number(response.status),
                failureKindOfStatus(response.status));
        // Awaited inside the try, so a ParseException from the reading reaches the handler below.
        co_return Result<Playlist>::ok(
            co_await readAnswerBytesOffThread<Playlist>(response, &readPlaylistContents));
    } catch (const platform::HttpException &e) {
        fault = e.message();
        kind = failureKindOf(e);
    } catch (const ParseException &e) {
        fault = e.text();
        kind = FailureKind::Kind::Unexpected;
    }
    co_return Result<Playlist>::err(
        QCoreApplication::translate("PlaylistApi", "Error fetching playlist: ") + fault, kind);
}

} // namespace orvelle
