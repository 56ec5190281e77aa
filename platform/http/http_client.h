#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvelle::platform {

// One outgoing request as the interceptors see it. `path` is relative to `baseUrl` unless it is
// an absolute URL.
struct HttpRequest {
    QByteArray method = "GET";
    QString baseUrl;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QJsonValue> jsonBody; // sent as application/json when present
    // Goes out without credentials (the log-in itself): the authorization step leaves it alone and
    // an Authorization header set anyway is dropped.
    bool anonymous = false;

    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // Decodes the body as JSON; throws HttpException ("Invalid JSON: …") when it is not.
    [[nodiscard]] QJsonValue json() const;
};

// Every failure of the client: transport errors (no status), answers outside 200–299 (status and
// body kept), unreadable bodies and local file errors of downloads. The message is short and
// readable ("Connection refused", "HTTP 404 Not Found"), never contains credentials and carries no
// prefix: each caller puts in front what its screen shows ("Network error: ").
class HttpException : public std::runtime_error {
public:
    HttpException(QString message, std::optional<int> status = std::nullopt, QByteArray body = {});
    // A failure with no answer because the server could not be reached at all: the connection was
    // refused, the host not found, the time ran out or there is no network.
    [[nodiscard]] static HttpException unreachable(QString message);

    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] std::optional<int> status() const { return _status; }
    [[nodiscard]] const QByteArray &body() const { return _body; }
    // The body decoded as JSON, when it is JSON.
    [[nodiscard]] std::optional<QJsonValue> jsonBody() const;
    // See unreachable(); false for every answer and for an exchange cut after the server was reached.
    [[nodiscard]] bool isUnreachable() const { return _unreachable; }

private:
    QString _message;
    std::optional<int> _status;
    QByteArray _body;
    bool _unreachable = false;
};

// A value (an id from the server or the user) made into exactly one path segment: "/", "?", "#"
// and the like are percent-encoded, and "." or ".." cannot climb to another address.
[[nodiscard]] QString pathSegment(const QString &value);

// Called with the bytes received so far and the total, or -1 when the answer gives no length.
using ProgressCallback = std::function<void(qint64 received, qint64 total)>;
// Runs for every request before it is sent, in the order added.
using RequestInterceptor = std::function<void(HttpRequest &request)>;
// Awaited for every request before the interceptors run, in the order added, for work that must not
// block (asking the keyring). The request stays alive until the task ends; an HttpException thrown
// fails the request before anything is sent.
using AsyncRequestInterceptor = std::function<QCoro::Task<void>(HttpRequest &request)>;

// Checks a completed download before it is moved into place; runs on a worker thread. Returns why
// the file is not wanted, or nothing when it is.
using DownloadCheck = std::function<std::optional<QString>(const QString &path)>;

// How long and how large an exchange may get. A server that drips a byte now and then keeps the idle
// watch happy for ever, so every API request also has an overall deadline and every download a
// lowest average rate.
struct HttpLimits {
    // No byte either way for this long: "Timed out".
    int apiIdleMs = 30 * 1000;
    int downloadIdleMs = 60 * 1000;
    // An API request not answered in full this long after it was sent: "Timed out". 0: none.
    int apiDeadlineMs = 60 * 1000;
    // A download that receives fewer than rate × window bytes in any window of its transfer:
    // "Transfer too slow". A rate of 0 turns the check off.
    qint64 downloadMinBytesPerSecond = 1024;
    int downloadRateWindowMs = 60 * 1000;
    // An API answer's body beyond this many bytes: "Answer too large", read no further. Downloads
    // go to disk and have no cap.
    qint64 maxAnswerBytes = qint64(256) << 20;
};

// The one HTTP client of the program, with the limits above. Redirects are followed only within the
// same origin (scheme, host and port), so headers never travel to another server.
class HttpClient : public QObject {
    Q_OBJECT

public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    void setBaseUrl(const QString &baseUrl) { _baseUrl = baseUrl; }
    [[nodiscard]] const QString &baseUrl() const { return _baseUrl; }
    void addInterceptor(RequestInterceptor interceptor) { _interceptors.push_back(std::move(interceptor)); }
    void addAsyncInterceptor(AsyncRequestInterceptor interceptor) {
        _asyncInterceptors.push_back(std::move(interceptor));
    }

    // Resolve with the answer for 200–299; throw HttpException otherwise.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    QCoro::Task<HttpResponse> get(const QString &path, const QUrlQuery &query = {});
    QCoro::Task<HttpResponse> post(const QString &path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<HttpResponse> patch(const QString &path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<HttpResponse> deleteResource(const QString &path,
                                             std::optional<QJsonValue> body = std::nullopt);

    // Streams the answer's body to savePath without holding it in memory. The bytes go to a
    // temporary file beside savePath (locked while written, see removeStaleTemporaryFiles) that is
    // renamed into place only when the transfer is complete and `check` accepts it; on any failure
    // nothing is left at savePath (and the temporary file is removed). A stale temporary file from
    // an earlier crash is overwritten. Resolves with the answer (empty body).
    QCoro::Task<HttpResponse> download(const QString &path, const QString &savePath,
                                       ProgressCallback onProgress = {}, DownloadCheck check = {});

    // Removes the temporary files of downloads in `directory` that no live download holds (left by
    // a killed program). Blocking file work: call it off the event loop. Returns how many went.
    // With `keepResumable`, those described for a resumed download stay.
    static int removeStaleTemporaryFiles(const QString &directory, bool keepResumable = false);

    void setLimits(const HttpLimits &limits) { _limits = limits; }
    [[nodiscard]] const HttpLimits &limits() const { return _limits; }

    // On: a download cut short (by the network, the server or the end of the program) keeps what
    // arrived beside its target with the first answer's length and validator (ETag or
    // Last-Modified), and the next download to that target asks for the rest with a Range request;
    // an answer that is not a part of the same file starts it over. Off: every download starts
    // from nothing and a failed one leaves nothing.
    void setResumeDownloads(bool on) { _resumeDownloads = on; }
    [[nodiscard]] bool resumeDownloads() const { return _resumeDownloads; }

    // Aborts the running download to savePath, which then fails with "Cancelled" and leaves
    // nothing there; nothing happens when none runs.
    void cancelDownload(const QString &savePath);

    // The full URL a request for `path` would go to, after the (synchronous) interceptors ran.
    [[nodiscard]] QUrl resolve(const QString &path);

    [[nodiscard]] QNetworkAccessManager *networkAccessManager() const { return _nam; }

Q_SIGNALS:
    // A request that carried credentials (an Authorization header) was answered 401: the server no
    // longer takes them.
    void credentialsRejected();

private:
    // The request as it goes out: base address, then the asynchronous and the plain interceptors.
    QCoro::Task<HttpRequest> prepare(HttpRequest request);
    HttpRequest intercept(HttpRequest request) const;

    QNetworkAccessManager *_nam;
    QString _baseUrl;
    HttpLimits _limits;
    std::vector<RequestInterceptor> _interceptors;
    std::vector<AsyncRequestInterceptor> _asyncInterceptors;
    // The reply of every running download, by its target.
    QHash<QString, QPointer<QNetworkReply>> _liveDownloads;
    // Targets whose download was cancelled and has not ended yet.
    QSet<QString> _cancelledDownloads;
    bool _resumeDownloads = false;
};

} // namespace orvelle::platform
