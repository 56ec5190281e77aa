#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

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

    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] std::optional<int> status() const { return _status; }
    [[nodiscard]] const QByteArray &body() const { return _body; }
    // The body decoded as JSON, when it is JSON.
    [[nodiscard]] std::optional<QJsonValue> jsonBody() const;

private:
    QString _message;
    std::optional<int> _status;
    QByteArray _body;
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

// The one HTTP client of the program. A request fails with "Timed out" after 30 s without progress
// (no byte sent or received), a download after 60 s without a byte; a slow but steady transfer
// never times out. Redirects are followed only within the same origin (scheme, host and port), so
// headers never travel to another server.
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
    // temporary file beside savePath that is renamed into place only when the transfer is complete;
    // on any failure nothing is left at savePath (and the temporary file is removed). A stale
    // temporary file from an earlier crash is overwritten. Resolves with the answer (empty body).
    QCoro::Task<HttpResponse> download(const QString &path, const QString &savePath,
                                       ProgressCallback onProgress = {});

    // The full URL a request for `path` would go to, after the (synchronous) interceptors ran.
    [[nodiscard]] QUrl resolve(const QString &path);

    [[nodiscard]] QNetworkAccessManager *networkAccessManager() const { return _nam; }

private:
    // The request as it goes out: base address, then the asynchronous and the plain interceptors.
    QCoro::Task<HttpRequest> prepare(HttpRequest request);
    HttpRequest intercept(HttpRequest request) const;

    QNetworkAccessManager *_nam;
    QString _baseUrl;
    int _apiIdleLimitMs;
    int _downloadIdleLimitMs;
    std::vector<RequestInterceptor> _interceptors;
    std::vector<AsyncRequestInterceptor> _asyncInterceptors;
};

} // namespace orvelle::platform
