/*
 * Sends a catalogue search to the server and turns the answer's bytes into songs. The exchange and
 * the reading are caught separately, so searchSongs can word a failed request and an unreadable
 * body differently while both come back as an error result.
 */
#include "app/service/api/songs/songs_api.h"

#include "app/model/model_readers.h"
#include "app/util/answer_reader.h"
#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QUrl>

namespace orvelle {

QString SongsApi::encodeQuery(const QString &query) {
    QByteArray encoded = QUrl::toPercentEncoding(query, QByteArrayLiteral(" "));
    // A typed plus is already "%2B" by now, so the two stay distinct: "a b+c" becomes "a b%2Bc"
    // and then "a+b%2Bc".
    encoded.replace(' ', '+');
    return QStringLiteral("q=") + QString::fromLatin1(encoded);
}

QCoro::Task<Result<QList<Song>>> SongsApi::searchSongs(QString query) {
    // The query rides in the path: the client's own query encoding writes blanks as "%20".
    platform::HttpResponse response;
    try {
        response = co_await _http.get(QStringLiteral("/api/songs/search?") + encodeQuery(query));
    } catch (const platform::HttpException &e) {
        co_return Result<QList<Song>>::err(e.message().isEmpty() ? QStringLiteral("null") : e.message(),
                                           failureKindOf(e));
    }
    QString fault;
    // A ParseException carries no kind of its own, so this one stands for it; an HttpException
    // during the reading replaces it.
    FailureKind::Kind kind = FailureKind::Kind::Unexpected;
    try {
        co_return Result<QList<Song>>::ok(
            co_await readAnswerBytesOffThread<QList<Song>>(response, &readSearchResults));
    } catch (const platform::HttpException &e) {
        fault = e.message();
        kind = failureKindOf(e);
    } catch (const ParseException &e) {
        fault = e.text();
    }
    co_return Result<QList<Song>>::err(
        QCoreApplication::translate("SongsApi", "Invalid search answer: ") + fault, kind);
}

} // namespace orvelle
