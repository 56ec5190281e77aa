#include "platform/http/http_client.h"

#include "platform/http/reason_phrase.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelle::platform {

namespace {

constexpr int kMaxRedirects = 5;
// The property a reply carries once one of the watches below gave up on it: the failure's text,
// which would otherwise read "Cancelled".
constexpr char kEndedProperty[] = "orvelleEndedBecause";
// Set beside it when the watch that gave up was a time limit.
constexpr char kEndedTimedOutProperty[] = "orvelleEndedTimedOut";
constexpr qint64 kReadChunk = qint64(1) << 20;
constexpr qsizetype kMaxErrorBody = 64 * 1024;

bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QJsonValue> parseJson(const QByteArray &body, QString *error) {
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty()) {
        *error = QStringLiteral("empty body");
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // QJsonDocument only holds objects and arrays; a lone scalar is still valid JSON.
    const char first = trimmed.front();
    if (first != '{' && first != '[') {
        QJsonParseError wrappedError{};
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
            return wrapped.array().first();
        }
    }
    *error = QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
    return std::nullopt;
}

QString standardReason(int status) {
    const std::string_view phrase = reasonPhrase(status);
    return QString::fromLatin1(phrase.data(), qsizetype(phrase.size()));
}

// "HTTP 404 Not Found". The reason phrase comes from the server, so only a short, printable one is
// taken as it stands.
QString statusMessage(int status, const QByteArray &serverReason) {
    QString reason;
    const QByteArray trimmed = serverReason.trimmed();
    const bool printable =
        std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!trimmed.isEmpty() && printable && trimmed.size() <= 64) {
        reason = QString::fromLatin1(trimmed);
    } else {
        reason = standardReason(status);
    }
    return reason.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                            : QStringLiteral("HTTP %1 %2").arg(status).arg(reason);
}

// Qt turns these replies' statuses into errors; they are answers, not transport failures.
bool isAnswerError(QNetworkReply::NetworkError error) {
    const int code = error;
    return (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
}

// Whether a reply failed without reaching the server, as opposed to one cut or refused by it.
bool wasUnreachable(const QNetworkReply &reply) {
    if (!reply.property(kEndedProperty).toString().isEmpty()) {
        return reply.property(kEndedTimedOutProperty).toBool();
    }
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return true;
    default:
        return false;
    }
}

QString transportMessage(const QNetworkReply &reply) {
    const QString ended = reply.property(kEndedProperty).toString();
    if (!ended.isEmpty()) {
        return ended;
    }
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Connection closed");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Timed out");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("Network unavailable");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Too many redirects");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Insecure redirect");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("Proxy refused the connection");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("Proxy closed the connection");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Proxy not found");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Proxy timed out");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Proxy authentication required");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Unsupported address scheme");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("Protocol error");
    default:
        break;
    }
    // Qt's own texts may quote the address; keep the user info and query out of the message.
    QString text = reply.errorString();
    const QUrl url = reply.url();
    const QString safe =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    for (const QString &form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())}) {
        if (!form.isEmpty()) {
            text.replace(form, safe);
        }
    }
    return text;
}

bool isHttpUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

std::optional<int> statusOf(const QNetworkReply &reply) {
    const QVariant v = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toInt();
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The body length the answer announced, or -1 when it gave none that counts the bytes read (a
// length of compressed bytes says nothing about what the reply hands out).
qint64 announcedLength(const QNetworkReply &reply) {
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        return -1;
    }
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

// A reply owned by the manager: deleted later once done with, unless the manager took it first.
class ReplyHandle {
public:
    explicit ReplyHandle(QNetworkReply *reply = nullptr)
        : _reply(reply) {}
    ReplyHandle(ReplyHandle &&other) noexcept
        : _reply(std::exchange(other._reply, nullptr)) {}
    ReplyHandle &operator=(ReplyHandle &&other) noexcept {
        if (this != &other) {
            release();
            _reply = std::exchange(other._reply, nullptr);
        }
        return *this;
    }
    ReplyHandle(const ReplyHandle &) = delete;
    ReplyHandle &operator=(const ReplyHandle &) = delete;
    ~ReplyHandle() { release(); }

    [[nodiscard]] QNetworkReply *get() const { return _reply; }
    [[nodiscard]] explicit operator bool() const { return !_reply.isNull(); }
    QNetworkReply *operator->() const { return _reply; }

private:
    void release() {
        if (_reply) {
            _reply->disconnect();
            _reply->deleteLater();
        }
        _reply = nullptr;
    }

    QPointer<QNetworkReply> _reply;
};

constexpr char kTemporarySuffix[] = ".part";
// Beside a resumable temporary file: what the first answer said of the whole file.
constexpr char kResumeSuffix[] = ".resume";

// The whole file as its first answer described it; a later answer of a range must agree.
struct ResumeInfo {
    qint64 length = -1;
    QByteArray etag;
    QByteArray lastModified;

    [[nodiscard]] bool usable() const { return length > 0 && (!etag.isEmpty() || !lastModified.isEmpty()); }
    [[nodiscard]] bool sameFile(const ResumeInfo &other) const {
        if (length != other.length)
            return false;
        if (!etag.isEmpty() || !other.etag.isEmpty())
            return etag == other.etag && !etag.startsWith("W/");
        return lastModified == other.lastModified;
    }

    static ResumeInfo of(const QNetworkReply &reply, qint64 length) {
        return {length, reply.rawHeader("ETag").trimmed(), reply.rawHeader("Last-Modified").trimmed()};
    }

    static std::optional<ResumeInfo> read(const QString &path) {
        QFile f(path);
        // A few hundred bytes at most; anything larger is not ours.
        if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
            return std::nullopt;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        ResumeInfo info{qint64(o.value(QLatin1String("length")).toDouble(-1)),
                        o.value(QLatin1String("etag")).toString().toLatin1(),
                        o.value(QLatin1String("lastModified")).toString().toLatin1()};
        return info.usable() ? std::optional(info) : std::nullopt;
    }

    // Whole or not at all: written beside and renamed into place.
    [[nodiscard]] bool write(const QString &path) const {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QJsonObject o{{QStringLiteral("length"), double(length)},
                            {QStringLiteral("etag"), QString::fromLatin1(etag)},
                            {QStringLiteral("lastModified"), QString::fromLatin1(lastModified)}};
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
        return f.commit();
    }
};

// "bytes first-last/size": the first byte and the whole size, or nothing for any other form.
std::optional<std::pair<qint64, qint64>> contentRange(const QByteArray &value) {
    const QByteArray v = value.trimmed();
    if (!v.startsWith("bytes "))
        return std::nullopt;
    const qsizetype dash = v.indexOf('-');
    const qsizetype slash = v.indexOf('/');
    if (dash < 0 || slash < dash)
        return std::nullopt;
    bool firstOk = false;
    bool sizeOk = false;
    const qint64 first = v.mid(6, dash - 6).toLongLong(&firstOk);
    const qint64 size = v.mid(slash + 1).toLongLong(&sizeOk);
    if (!firstOk || !sizeOk || first < 0 || size <= first)
        return std::nullopt;
    return std::pair(first, size);
}

// Takes the lock that tells a live download's temporary file from a dead one's; the kernel lets go
// of it when the process dies, however it dies.
bool tryLock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Whether the open file still has a name (a stale-file sweep may have removed it before the lock).
bool stillLinked(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

// Writes the answer's body to `<target>.part` as it arrives, holding a lock on it. Only a 2xx
// answer's body reaches the file; an error answer's body is kept (capped) for the exception.
// Destroyed without commit(), it removes the temporary file.
class DownloadSink {
public:
    // `resumable`: what an earlier transfer left is kept for a range request, and a transfer cut
    // short leaves its bytes for the next one (keepOnFailure).
    DownloadSink(QString target, ProgressCallback onProgress, DownloadCheck check, bool resumable = false)
        : _target(std::move(target))
        , _file(_target + QLatin1String(kTemporarySuffix))
        , _resumeFile(_file.fileName() + QLatin1String(kResumeSuffix))
        , _onProgress(std::move(onProgress))
        , _check(std::move(check))
        , _resumable(resumable) {
        if (QFileInfo(_target).isDir()) {
            throw HttpException(cannotWrite(QString::fromLocal8Bit(std::strerror(EISDIR))));
        }
        for (int attempt = 0;; ++attempt) {
            // Not truncated before the lock is held: the file may be another live download's.
            if (!_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
                throw HttpException(cannotWrite(_file.errorString()));
            }
            if (!tryLock(_file.handle())) {
                _file.close();
                throw HttpException(cannotWrite(QStringLiteral("another download is writing it")));
            }
            if (stillLinked(_file.handle())) {
                break;
            }
            _file.close();
            if (attempt == 2) {
                throw HttpException(cannotWrite(QStringLiteral("the temporary file keeps vanishing")));
            }
        }
        if (_resumable) {
            const std::optional<ResumeInfo> info = ResumeInfo::read(_resumeFile);
            const qint64 have = _file.size();
            if (info && have > 0 && have < info->length) {
                _expected = *info;
                _resumeFrom = have;
            }
        }
        // A leftover from an interrupted run must not survive under the new bytes.
        if (_resumeFrom == 0 && !_file.resize(0)) {
            throw HttpException(cannotWrite(_file.errorString()));
        }
        if (_resumeFrom == 0) {
            QFile::remove(_resumeFile);
        }
        _buffer = std::make_unique<char[]>(kReadChunk);
    }
    DownloadSink(const DownloadSink &) = delete;
    DownloadSink &operator=(const DownloadSink &) = delete;

    ~DownloadSink() {
        if (!_committed && _file.isOpen()) {
            if (_keep && _file.size() > 0) {
                _file.close();
                return;
            }
            // Removed while still locked, so no sweep or other download sees it half-gone.
            ::unlink(QFile::encodeName(_file.fileName()).constData());
            QFile::remove(_resumeFile);
            _file.close();
        }
    }

    // Where a range request should start, 0 for the whole file; and the validator it is sent with.
    [[nodiscard]] qint64 resumeFrom() const { return _resumeFrom; }
    [[nodiscard]] QByteArray resumeValidator() const {
        return _expected.etag.isEmpty() ? _expected.lastModified : _expected.etag;
    }
    // The answer to a range request was not a part of the same file: start again without one.
    [[nodiscard]] bool restartWanted() const { return _restart; }
    // A failed transfer leaves its bytes and their description for the next try.
    void keepOnFailure(bool keep) { _keep = keep && _resumable && _described; }

    void attach(QNetworkReply *reply) {
        _errorBody.clear();
        reply->setReadBufferSize(kReadChunk);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { pump(reply); });
    }

    // Takes whatever is buffered; also called once the reply has finished.
    void pump(QNetworkReply *reply) {
        const int status = statusOf(*reply).value_or(0);
        if (_restart || _writeError || status < 200 || status > 299) {
            collectOther(reply, status);
            return;
        }
        if (_total == kUnknown && !start(reply, status)) {
            return;
        }
        bool wrote = false;
        while (reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(_buffer.get(), kReadChunk);
            if (n <= 0) {
                break;
            }
            if (_file.write(_buffer.get(), n) != n) {
                _writeError = cannotWrite(_file.errorString());
                // Not from inside the reply's own signal: the awaiting coroutine resumes on finished.
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                return;
            }
            _received += n;
            wrote = true;
        }
        if (wrote && _onProgress) {
            _onProgress(_received, _total < 0 ? -1 : std::max(_total, _received));
        }
    }

    [[nodiscard]] const std::optional<QString> &writeError() const { return _writeError; }
    [[nodiscard]] const QByteArray &errorBody() const { return _errorBody; }

    // Makes the complete file durable, checks it, then moves it into place in one step. Resolves
    // with the failure, if any.
    QCoro::Task<std::optional<QString>> commit() {
        // A body shorter or longer than announced is a cut or re-sent transfer, never a complete file.
        if (_total >= 0 && _received != _total) {
            co_return QStringLiteral("Connection closed");
        }
        // fsync can take seconds for a large file, and the check reads the file; keep both off the
        // event loop. The work is made outside the co_await: g++ 12 destroyed a lambda with
        // captures inside that expression twice (its QString freed under the file's feet).
        const int fd = _file.handle();
        QFuture<Checked> work = QtConcurrent::run([fd, path = _file.fileName(), check = _check] {
            if (::fsync(fd) != 0) {
                return Checked{errno, std::nullopt};
            }
            return Checked{0, check ? check(path) : std::nullopt};
        });
        _checked = co_await work;
        if (_checked.syncError != 0) {
            co_return cannotWrite(QString::fromLocal8Bit(std::strerror(_checked.syncError)));
        }
        if (_checked.refusal) {
            co_return _checked.refusal;
        }
        if (::rename(QFile::encodeName(_file.fileName()).constData(),
                     QFile::encodeName(_target).constData()) != 0) {
            co_return cannotWrite(QString::fromLocal8Bit(std::strerror(errno)));
        }
        _committed = true;
        if (_described) {
            QFile::remove(_resumeFile);
        }
        _file.close();
        co_return std::nullopt;
    }

private:
    static constexpr qint64 kUnknown = -2;

    struct Checked {
        int syncError = 0;
        std::optional<QString> refusal;
    };

    QString cannotWrite(const QString &reason) const {
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(_target), reason);
    }

    // The first bytes of a 2xx answer: a part of the same file goes on after what is there, a
    // whole file starts from nothing. False when the answer is not taken.
    bool start(QNetworkReply *reply, int status) {
        if (status == 206) {
            const auto range = contentRange(reply->rawHeader("Content-Range"));
            const ResumeInfo now = range ? ResumeInfo::of(*reply, range->second) : ResumeInfo{};
            if (_resumeFrom == 0 || !range || range->first != _resumeFrom || !now.sameFile(_expected)) {
                _restart = true;
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                _total = -1;
                return false;
            }
            _received = _resumeFrom;
            _total = range->second;
            _described = true;
            return true;
        }
        if (_resumeFrom > 0 && !_file.resize(0)) {
            _writeError = cannotWrite(_file.errorString());
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return false;
        }
        _resumeFrom = 0;
        _received = 0;
        _total = announcedLength(*reply);
        if (_resumable) {
            const ResumeInfo info = ResumeInfo::of(*reply, _total);
            _described = info.usable() && info.write(_resumeFile);
        }
        return true;
    }

    void collectOther(QNetworkReply *reply, int status) {
        const bool keep = !_writeError && !isRedirectStatus(status);
        while (reply->bytesAvailable() > 0) {
            const qint64 room = keep ? kMaxErrorBody - _errorBody.size() : 0;
            const qint64 n = reply->read(_buffer.get(), kReadChunk);
            if (n <= 0) {
                break;
            }
            if (room > 0) {
                _errorBody.append(_buffer.get(), std::min(n, room));
            }
        }
    }

    QString _target;
    QFile _file;
    QString _resumeFile;
    ProgressCallback _onProgress;
    DownloadCheck _check;
    bool _resumable = false;
    // What the earlier transfer's first answer said, and how much of it is on disk.
    ResumeInfo _expected;
    qint64 _resumeFrom = 0;
    // The file on disk is described beside it, so a cut transfer can go on from there.
    bool _described = false;
    bool _restart = false;
    bool _keep = false;
    Checked _checked;
    std::unique_ptr<char[]> _buffer;
    QByteArray _errorBody;
    std::optional<QString> _writeError;
    qint64 _received = 0;
    qint64 _total = kUnknown;
    bool _committed = false;
};

// What goes on the wire for one request, after the interceptors and the address checks.
struct Outgoing {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

Outgoing outgoing(const HttpRequest &request) {
    Outgoing out;
    out.method = request.method.toUpper();
    out.headers = request.headers;
    if (request.anonymous) {
        out.headers.removeIf([](const auto &h) { return sameName(h.first, "Authorization"); });
    }

    const QString base = request.baseUrl.trimmed();
    const QUrl baseUrl(base, QUrl::StrictMode);
    // Only an http(s) address counts as full; "user:1/x" is a relative path with a colon in it.
    const bool isAbsolute = request.path.startsWith(u"http://", Qt::CaseInsensitive) ||
                            request.path.startsWith(u"https://", Qt::CaseInsensitive);
    if (isAbsolute) {
        const QUrl absolute(request.path);
        if (!isHttpUrl(absolute)) {
            throw HttpException(QStringLiteral("Invalid request address"));
        }
        out.url = absolute;
        // A full address elsewhere (a cover on another host) must not receive our credentials.
        if (!isHttpUrl(baseUrl) || !sameOrigin(absolute, baseUrl)) {
            out.headers.removeIf([](const auto &h) { return sameName(h.first, "Authorization"); });
        }
    } else {
        if (base.isEmpty()) {
            throw HttpException(QStringLiteral("No server address set"));
        }
        if (!isHttpUrl(baseUrl) || baseUrl.hasQuery() || baseUrl.hasFragment()) {
            throw HttpException(QStringLiteral("Invalid server address"));
        }
        QString joined = base;
        while (joined.endsWith(u'/')) {
            joined.chop(1);
        }
        QString path = request.path;
        while (path.startsWith(u'/')) {
            path.remove(0, 1);
        }
        if (!path.isEmpty() || base.endsWith(u'/')) {
            joined += u'/' + path;
        }
        out.url = QUrl(joined);
        if (!out.url.isValid()) {
            throw HttpException(QStringLiteral("Invalid request address"));
        }
    }

    // Each key and value is encoded in full: QUrlQuery would leave "+" alone, which servers read as
    // a space.
    const auto items = request.query.queryItems(QUrl::FullyDecoded);
    if (!items.isEmpty()) {
        QString query = out.url.query(QUrl::FullyEncoded);
        for (const auto &[key, value] : items) {
            if (!query.isEmpty()) {
                query += u'&';
            }
            query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        out.url.setQuery(query, QUrl::StrictMode);
    }

    if (request.jsonBody) {
        const QJsonValue &v = *request.jsonBody;
        if (v.isObject()) {
            out.body = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        } else if (v.isArray()) {
            out.body = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
        } else {
            // Scalars: wrap, serialise, unwrap.
            const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
            out.body = wrapped.mid(1, wrapped.size() - 2);
        }
        out.headers.removeIf([](const auto &h) { return sameName(h.first, "Content-Type"); });
        out.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    return out;
}

QNetworkReply *start(QNetworkAccessManager &nam, const Outgoing &out) {
    QNetworkRequest request(out.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(0);
    for (const auto &[name, value] : out.headers) {
        request.setRawHeader(name, value);
    }
    if (out.method == "GET" && !out.body) {
        return nam.get(request);
    }
    if (out.method == "HEAD" && !out.body) {
        return nam.head(request);
    }
    if (out.method == "POST") {
        return nam.post(request, out.body.value_or(QByteArray()));
    }
    if (out.method == "PUT") {
        return nam.put(request, out.body.value_or(QByteArray()));
    }
    if (out.method == "DELETE" && !out.body) {
        return nam.deleteResource(request);
    }
    return nam.sendCustomRequest(request, out.method, out.body.value_or(QByteArray()));
}

// Ends the reply with `reason` as its failure, also when it finished meanwhile (its body was not
// taken whole). The abort is queued: the callers may be inside one of the reply's own signals.
void endReply(QNetworkReply *reply, const QString &reason) {
    if (!reply->property(kEndedProperty).toString().isEmpty()) {
        return;
    }
    reply->setProperty(kEndedProperty, reason);
    if (!reply->isFinished()) {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

QString timedOut() {
    return QStringLiteral("Timed out");
}

void endReplyTimedOut(QNetworkReply *reply) {
    if (reply->property(kEndedProperty).toString().isEmpty()) {
        reply->setProperty(kEndedTimedOutProperty, true);
    }
    endReply(reply, timedOut());
}

// Aborts the reply once `limitMs` pass without a byte going either way (or the answer's headers
// arriving).
void watchIdle(QNetworkReply *reply, int limitMs) {
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(limitMs);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] { endReplyTimedOut(reply); });
    const auto restart = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

// Aborts the reply when it is not finished by `deadline`, however steadily bytes arrive.
void watchDeadline(QNetworkReply *reply, const QDeadlineTimer &deadline) {
    if (deadline.isForever()) {
        return;
    }
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] { endReplyTimedOut(reply); });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(std::max<qint64>(0, deadline.remainingTime()));
}

// Aborts the reply when a whole window passes with fewer bytes than the lowest rate allows. The
// windows start with the answer's headers (the wait for them is the idle watch's) and follow each
// other rather than slide: a drip is caught within two windows, a steady transfer at the rate never.
void watchRate(QNetworkReply *reply, qint64 minBytesPerSecond, int windowMs) {
    if (minBytesPerSecond <= 0 || windowMs <= 0) {
        return;
    }
    const qint64 needed = std::max<qint64>(1, minBytesPerSecond * windowMs / 1000);
    auto received = std::make_shared<qint64>(0);
    auto atWindowStart = std::make_shared<qint64>(0);
    auto *timer = new QTimer(reply);
    timer->setInterval(windowMs);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer,
                     [received](qint64 bytes, qint64) { *received = bytes; });
    QObject::connect(timer, &QTimer::timeout, reply, [reply, received, atWindowStart, needed] {
        if (*received - *atWindowStart < needed) {
            endReply(reply, QStringLiteral("Transfer too slow"));
            return;
        }
        *atWindowStart = *received;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, [timer] {
        if (!timer->isActive()) {
            timer->start();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
}

// The watches one kind of exchange puts on each of its replies.
struct Watches {
    int idleMs = 0;
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    qint64 minBytesPerSecond = 0;
    int rateWindowMs = 0;

    void apply(QNetworkReply *reply) const {
        watchIdle(reply, idleMs);
        watchDeadline(reply, deadline);
        watchRate(reply, minBytesPerSecond, rateWindowMs);
    }
};

// Collects an API answer's body as it arrives, so that an answer past the cap is stopped at once
// instead of being read whole. Error and redirect answers keep only their first bytes.
class AnswerBody {
public:
    explicit AnswerBody(qint64 cap)
        : _cap(cap) {}

    void attach(QNetworkReply *reply) {
        _bytes.clear();
        reply->setReadBufferSize(kReadChunk);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            if (isSuccess(*reply) && announcedLength(*reply) > _cap) {
                endReply(reply, tooLarge());
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { pump(reply); });
    }

    // Takes whatever is buffered; also called once the reply has finished.
    void pump(QNetworkReply *reply) {
        if (!reply->isOpen() || !reply->property(kEndedProperty).toString().isEmpty()) {
            return;
        }
        const bool success = isSuccess(*reply);
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadChunk);
            if (chunk.isEmpty()) {
                break;
            }
            if (!success) {
                _bytes.append(chunk.left(std::max<qsizetype>(0, kMaxErrorBody - _bytes.size())));
                continue;
            }
            if (_bytes.size() + chunk.size() > _cap) {
                endReply(reply, tooLarge());
                return;
            }
            _bytes.append(chunk);
        }
    }

    [[nodiscard]] QByteArray take() { return std::exchange(_bytes, {}); }

private:
    static bool isSuccess(const QNetworkReply &reply) {
        const int status = statusOf(reply).value_or(0);
        return status >= 200 && status <= 299;
    }
    static QString tooLarge() { return QStringLiteral("Answer too large"); }

    qint64 _cap;
    QByteArray _bytes;
};

// Waits until the reply finishes. QCoro's own wait never resumes for a reply deleted before it
// finished (its manager went with the client), which would strand the whole chain of callers and
// their frames; here the caller resumes then too, from the event loop once the deletion is over,
// and finds the reply gone.
class ReplyDone {
public:
    explicit ReplyDone(QNetworkReply *reply)
        : _reply(reply) {}

    [[nodiscard]] bool await_ready() const noexcept { return !_reply || _reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        const auto resumed = std::make_shared<bool>(false);
        QObject::connect(_reply, &QNetworkReply::finished, [waiting, resumed] {
            if (!std::exchange(*resumed, true))
                waiting.resume();
        });
        QObject::connect(_reply, &QObject::destroyed, [waiting, resumed] {
            if (std::exchange(*resumed, true) || !QCoreApplication::instance())
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> _reply;
};

// Sends and follows same-origin redirects; resolves with the last reply, finished but not yet judged.
// `attach` sees every reply as soon as it exists (streaming hooks). Every hop is watched; one
// deadline covers them all.
QCoro::Task<ReplyHandle> exchange(QPointer<QNetworkAccessManager> nam, Outgoing out,
                                  std::function<void(QNetworkReply *)> attach, Watches watches) {
    for (int redirects = 0;; ++redirects) {
        if (!nam) {
            throw HttpException(QStringLiteral("Cancelled"));
        }
        if (watches.deadline.hasExpired()) {
            throw HttpException::unreachable(timedOut());
        }
        ReplyHandle reply(start(*nam, out));
        watches.apply(reply.get());
        if (attach) {
            attach(reply.get());
        }
        co_await ReplyDone(reply.get());
        if (!nam || !reply) {
            throw HttpException(QStringLiteral("Cancelled"));
        }
        const std::optional<int> status = statusOf(*reply.get());
        const QByteArray location = reply->rawHeader("Location").trimmed();
        if (reply->error() != QNetworkReply::NoError || !status || !isRedirectStatus(*status) ||
            location.isEmpty()) {
            co_return reply;
        }

        const QUrl target = out.url.resolved(QUrl::fromEncoded(location));
        if (!isHttpUrl(target) || !sameOrigin(target, out.url)) {
            throw HttpException(QStringLiteral("Redirected to another server"), status);
        }
        if (redirects == kMaxRedirects) {
            throw HttpException(QStringLiteral("Too many redirects"), status);
        }
        if (*status == 303 || ((*status == 301 || *status == 302) && out.method == "POST")) {
            if (out.method != "HEAD") {
                out.method = "GET";
            }
            out.body.reset();
            out.headers.removeIf([](const auto &h) { return sameName(h.first, "Content-Type"); });
        }
        out.url = target;
    }
}

void throwIfFailed(const QNetworkReply &reply, const QByteArray &body) {
    const QString ended = reply.property(kEndedProperty).toString();
    if (!ended.isEmpty()) {
        throw wasUnreachable(reply) ? HttpException::unreachable(ended) : HttpException(ended);
    }
    const std::optional<int> status = statusOf(reply);
    const QNetworkReply::NetworkError error = reply.error();
    if (error != QNetworkReply::NoError && !(status && isAnswerError(error))) {
        throw wasUnreachable(reply) ? HttpException::unreachable(transportMessage(reply))
                                    : HttpException(transportMessage(reply));
    }
    if (!status) {
        throw HttpException(QStringLiteral("No answer"));
    }
    if (*status < 200 || *status > 299) {
        throw HttpException(
            statusMessage(*status, reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()),
            status, body);
    }
}

} // namespace

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value) {
    removeHeader(name);
    headers.append(qMakePair(name, value));
}

void HttpRequest::removeHeader(const QByteArray &name) {
    headers.removeIf([&](const QPair<QByteArray, QByteArray> &h) { return sameName(h.first, name); });
}

std::optional<QByteArray> HttpRequest::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (sameName(h.first, name)) {
            return h.second;
        }
    }
    return std::nullopt;
}

QJsonValue HttpResponse::json() const {
    QString error;
    auto value = parseJson(body, &error);
    if (!value) {
        throw HttpException(QStringLiteral("Invalid JSON: %1").arg(error), status, body);
    }
    return *value;
}

HttpException::HttpException(QString message, std::optional<int> status, QByteArray body)
    : std::runtime_error(message.toStdString())
    , _message(std::move(message))
    , _status(status)
    , _body(std::move(body)) {}

HttpException HttpException::unreachable(QString message) {
    HttpException e(std::move(message));
    e._unreachable = true;
    return e;
}

std::optional<QJsonValue> HttpException::jsonBody() const {
    QString ignored;
    return parseJson(_body, &ignored);
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , _nam(new QNetworkAccessManager(this)) {
    // Qt's own transfer time-out would end as "Cancelled"; watchIdle takes its place.
    _nam->setTransferTimeout(0);
    // Only the tests set these, to shorten the limits of a whole program; downloads keep twice the
    // idle limit of API requests.
    const auto fromEnvironment = [](const char *name) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
        return ok && value > 0 ? std::optional(value) : std::nullopt;
    };
    if (const auto idleMs = fromEnvironment("ORVELLE_TEST_HTTP_IDLE_LIMIT_MS")) {
        _limits.apiIdleMs = int(*idleMs);
        _limits.downloadIdleMs = int(2 * *idleMs);
    }
    if (const auto deadlineMs = fromEnvironment("ORVELLE_TEST_HTTP_DEADLINE_MS")) {
        _limits.apiDeadlineMs = int(*deadlineMs);
    }
    if (const auto windowMs = fromEnvironment("ORVELLE_TEST_HTTP_RATE_WINDOW_MS")) {
        _limits.downloadRateWindowMs = int(*windowMs);
    }
    if (const auto maxBytes = fromEnvironment("ORVELLE_TEST_HTTP_MAX_ANSWER_BYTES")) {
        _limits.maxAnswerBytes = *maxBytes;
    }
    _nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    _nam->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpRequest> HttpClient::prepare(HttpRequest request) {
    if (request.baseUrl.isEmpty()) {
        request.baseUrl = _baseUrl;
    }
    if (!_asyncInterceptors.empty()) {
        QPointer<HttpClient> self(this);
        // A copy: the client may change or go while a step waits.
        const std::vector<AsyncRequestInterceptor> steps = _asyncInterceptors;
        for (const auto &step : steps) {
            co_await step(request);
            if (!self) {
                throw HttpException(QStringLiteral("Cancelled"));
            }
        }
    }
    co_return intercept(std::move(request));
}

HttpRequest HttpClient::intercept(HttpRequest request) const {
    for (const auto &interceptor : _interceptors) {
        interceptor(request);
    }
    return request;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    // Taken before the first wait, so nothing of the client is touched after it.
    const QPointer<QNetworkAccessManager> nam = _nam;
    const QPointer<HttpClient> self(this);
    const HttpLimits limits = _limits;
    HttpRequest prepared = co_await prepare(std::move(request));
    const Outgoing out = outgoing(prepared);
    Watches watches;
    watches.idleMs = limits.apiIdleMs;
    if (limits.apiDeadlineMs > 0) {
        watches.deadline = QDeadlineTimer(limits.apiDeadlineMs, Qt::PreciseTimer);
    }
    AnswerBody collector(limits.maxAnswerBytes);
    ReplyHandle reply = co_await exchange(
        nam, out, [&collector](QNetworkReply *r) { collector.attach(r); }, watches);
    collector.pump(reply.get());
    const QByteArray body = collector.take();
    if (statusOf(*reply.get()) == 401 && self &&
        std::any_of(out.headers.cbegin(), out.headers.cend(),
                    [](const auto &h) { return sameName(h.first, "Authorization"); })) {
        Q_EMIT self->credentialsRejected();
    }
    throwIfFailed(*reply.get(), body);
    // Qt at times finishes a reply without an error when the server closes the connection before the
    // announced end of the body (seen with 201 answers); a cut answer is never a complete one.
    const qint64 announced = announcedLength(*reply.get());
    const int status = *statusOf(*reply.get());
    if (out.method != "HEAD" && status != 204 && status != 304 && announced >= 0 &&
        body.size() != announced) {
        throw HttpException(QStringLiteral("Connection closed"));
    }
    co_return HttpResponse{status, body, reply->rawHeaderPairs()};
}

QCoro::Task<HttpResponse> HttpClient::get(const QString &path, const QUrlQuery &query) {
    HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.query = query;
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(const QString &path, std::optional<QJsonValue> body) {
    HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.jsonBody = std::move(body);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::patch(const QString &path, std::optional<QJsonValue> body) {
    HttpRequest request;
    request.method = "PATCH";
    request.path = path;
    request.jsonBody = std::move(body);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::deleteResource(const QString &path, std::optional<QJsonValue> body) {
    HttpRequest request;
    request.method = "DELETE";
    request.path = path;
    request.jsonBody = std::move(body);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::download(const QString &path, const QString &savePath,
                                               ProgressCallback onProgress, DownloadCheck check) {
    HttpRequest request;
    request.path = path;
    // Copied before the first wait: the caller's strings need not outlive it.
    const QString target = savePath;
    const QPointer<QNetworkAccessManager> nam = _nam;
    const HttpLimits limits = _limits;
    const Outgoing prepared = outgoing(co_await prepare(std::move(request)));
    const bool resumable = _resumeDownloads;
    QPointer<HttpClient> self(this);

    // A second round only when the answer to a range request was not a part of the same file.
    for (int round = 0;; ++round) {
        DownloadSink sink(target, onProgress, check, resumable && round == 0);
        Outgoing out = prepared;
        if (sink.resumeFrom() > 0) {
            out.headers.append(
                qMakePair(QByteArray("Range"), "bytes=" + QByteArray::number(sink.resumeFrom()) + '-'));
            out.headers.append(qMakePair(QByteArray("If-Range"), sink.resumeValidator()));
        }
        Watches watches;
        watches.idleMs = limits.downloadIdleMs;
        watches.minBytesPerSecond = limits.downloadMinBytesPerSecond;
        watches.rateWindowMs = limits.downloadRateWindowMs;
        // Named, not a temporary of the awaited expression: GCC 12 destroys such temporaries twice
        // when they own anything.
        std::function<void(QNetworkReply *)> attach = [&sink, self, target](QNetworkReply *r) {
            sink.attach(r);
            if (self) {
                self->_liveDownloads.removeIf([](const auto &entry) { return entry.value().isNull(); });
                self->_liveDownloads.insert(target, r);
            }
        };
        ReplyHandle reply = co_await exchange(nam, out, std::move(attach), watches);
        const bool cancelled = self && self->_cancelledDownloads.remove(target);
        if (self)
            self->_liveDownloads.remove(target);
        sink.pump(reply.get());
        const std::optional<int> status = statusOf(*reply.get());
        if (sink.resumeFrom() > 0 && !cancelled && (sink.restartWanted() || status == 416)) {
            continue;
        }
        // Cut by the network or the server: what arrived stays for the next try. Cancelled: it goes.
        sink.keepOnFailure(!cancelled);
        if (sink.writeError()) {
            throw HttpException(*sink.writeError());
        }
        throwIfFailed(*reply.get(), sink.errorBody());
        HttpResponse response{*status, {}, reply->rawHeaderPairs()};
        const std::optional<QString> failure = co_await sink.commit();
        if (failure) {
            sink.keepOnFailure(false);
            throw HttpException(*failure);
        }
        co_return response;
    }
}

int HttpClient::removeStaleTemporaryFiles(const QString &directory, bool keepResumable) {
    int removed = 0;
    QDirIterator it(directory, {QStringLiteral("*") + QLatin1String(kTemporarySuffix)},
                    QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString described = path + QLatin1String(kResumeSuffix);
        // A cut download that can go on from where it stopped stays for its next try.
        if (keepResumable && ResumeInfo::read(described)) {
            continue;
        }
        const QByteArray name = QFile::encodeName(path);
        // O_NOFOLLOW: a link in the folder is not followed to lock or remove something elsewhere.
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (tryLock(fd) && stillLinked(fd) && ::unlink(name.constData()) == 0) {
            QFile::remove(described);
            ++removed;
        }
        ::close(fd);
    }
    // Descriptions whose temporary file is gone.
    QDirIterator orphans(
        directory, {QStringLiteral("*") + QLatin1String(kTemporarySuffix) + QLatin1String(kResumeSuffix)},
        QDir::Files | QDir::Hidden | QDir::System);
    while (orphans.hasNext()) {
        const QString path = orphans.next();
        if (!QFileInfo::exists(path.chopped(int(qstrlen(kResumeSuffix))))) {
            QFile::remove(path);
        }
    }
    return removed;
}

void HttpClient::cancelDownload(const QString &savePath) {
    const QPointer<QNetworkReply> reply = _liveDownloads.value(savePath);
    if (reply && !reply->isFinished()) {
        _cancelledDownloads.insert(savePath);
        reply->abort();
    }
}

QString pathSegment(const QString &value) {
    if (value == u"." || value == u"..")
        return QString(value).replace(u'.', QStringLiteral("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl HttpClient::resolve(const QString &path) {
    HttpRequest request;
    request.path = path;
    if (request.baseUrl.isEmpty()) {
        request.baseUrl = _baseUrl;
    }
    try {
        return outgoing(intercept(std::move(request))).url;
    } catch (const HttpException &) {
        return {};
    }
}

} // namespace orvelle::platform
