/*
 * Answers a music library's HTTP API from an in-memory Library and offers loopback-only control
 * endpoints to steer and inspect the server. handle passes "_control" paths to control; other
 * requests are logged, matched with a fault rule and, after its delay if it has one, answered by
 * an injected response or by route. Endpoint methods return an HttpResponse or throw ApiError,
 * which route and control turn into a status with a JSON message. login fills `_tokens`, which
 * authenticate reads. Both sides share the configuration, library, mails and request log, so a
 * control call shapes the requests answered after it.
 */
#include "reference_api.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace orvelle::refserver {

namespace {

QByteArray toJson(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray toJson(const QJsonArray &a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// An empty body is not valid JSON and gets the same 400 as an array or broken text. The throw
// needs a caller running inside route or control, which turn it into an answer.
QJsonObject objectBody(const HttpRequest &request) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiError{400, QStringLiteral("The request body must be a JSON object")};
    return doc.object();
}

// A missing key reads as undefined and is refused like a wrong type. An empty string passes, so
// callers that need content must check for it themselves.
QString requireString(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        throw ApiError{400, QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key))};
    return v.toString();
}

// The comparison is case-sensitive, so "get" is answered with 405. Where this runs ahead of the
// token check, a wrong method gives 405 even without a token.
void allowMethods(const HttpRequest &request, std::initializer_list<const char *> methods) {
    for (const char *m : methods) {
        if (request.method == m)
            return;
    }
    throw ApiError{405,
                   QStringLiteral("Method %1 is not allowed here").arg(QString::fromLatin1(request.method))};
}

// Goes by the format recorded in the library, in any letter case, and never opens the file.
QByteArray audioContentType(const QString &format) {
    const QString f = format.toLower();
    if (f == QLatin1String("mp3"))
        return "audio/mpeg";
    if (f == QLatin1String("flac"))
        return "audio/flac";
    if (f == QLatin1String("m4a") || f == QLatin1String("mp4") || f == QLatin1String("aac"))
        return "audio/mp4";
    if (f == QLatin1String("ogg") || f == QLatin1String("opus"))
        return "audio/ogg";
    if (f == QLatin1String("wav"))
        return "audio/wav";
    return "application/octet-stream";
}

// Judges by the leading bytes, so a misleading file extension does no harm. Twelve bytes are
// enough: a WebP file has "RIFF", four size bytes and then "WEBP" at offset 8.
QByteArray imageContentType(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "application/octet-stream";
    const QByteArray head = file.read(12);
    if (head.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (head.startsWith("\x89PNG"))
        return "image/png";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "image/webp";
    return "application/octet-stream";
}

// Eight 32-bit values from the system generator fill the 32 bytes exactly. Base64url without
// padding turns them into 43 characters that need no escaping in a header or in JSON.
QString newToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// These names must match the ones patchConfig accepts; a new Transfer value needs an entry in both
// places.
QString transferName(Transfer t) {
    switch (t) {
    case Transfer::Length:
        return QStringLiteral("length");
    case Transfer::Chunked:
        return QStringLiteral("chunked");
    case Transfer::Gzip:
        return QStringLiteral("gzip");
    }
    return {};
}

} // namespace

ReferenceApi::ReferenceApi(Library library, ServerConfig config, QObject *parent)
    : QObject(parent)
    , _library(std::move(library))
    , _config(std::move(config)) {}

void ReferenceApi::handle(const HttpRequest &request, const Responder &respond) {
    // Control requests are neither logged nor matched against fault rules, so a rule that catches
    // every path cannot block the call that clears it.
    if (request.segments.value(0) == QLatin1String("_control")) {
        respond(control(request));
        return;
    }
    // Logging and rule matching happen on arrival, so a delayed request keeps its place in the log
    // and uses up its rule at once. The status is added when the answer is made.
    const quint64 serial = logRequest(request);
    const std::optional<FaultRule> fault = _faults.take(request);

    // Captures copies, because with a delay this runs after handle has returned and the caller's
    // request is gone.
    auto answer = [this, request, respond, fault, serial] {
        HttpResponse response =
            fault && fault->status ? FaultInjector::injectedAnswer(*fault) : route(request);
        if (fault)
            FaultInjector::shape(response, *fault);
        // Status 0 in the log marks a request whose connection was closed without an answer.
        logStatus(serial, response.closeWithoutAnswer ? 0 : response.status);
        if (_config.verbose) {
            std::fprintf(stderr, "%s %s -> %d\n", request.method.constData(), request.target.constData(),
                         response.status);
        }
        respond(std::move(response));
    };
    // With `this` as context the timer drops the answer if the API object is destroyed before the
    // delay ends.
    if (fault && fault->delayMs > 0)
        QTimer::singleShot(fault->delayMs, this, answer);
    else
        answer();
}

// Matches on exact segment counts. "/api/info" has two segments, while "/api/info/" has a third,
// empty one and ends in 404.
HttpResponse ReferenceApi::route(const HttpRequest &request) {
    try {
        const QStringList &s = request.segments;
        if (s.value(0) != QLatin1String("api"))
            throw ApiError{404, QStringLiteral("Not found")};
        const QString area = s.value(1);
        if (area == QLatin1String("users")) {
            if (s.size() == 3 && s[2] == QLatin1String("login"))
                return login(request);
            // Requiring four segments guarantees the `s[3]` that userScoped reads unchecked. It
            // also keeps a user whose id is "login" reachable, since the login route has exactly
            // three.
            if (s.size() >= 4 && !s[2].isEmpty())
                return userScoped(request, s[2]);
        } else if (area == QLatin1String("songs")) {
            if (s.size() == 3 && s[2] == QLatin1String("search"))
                return search(request);
            if (s.size() == 4 && s[2] == QLatin1String("download") && !s[3].isEmpty())
                return download(request, s[3]);
        } else if (area == QLatin1String("images")) {
            if (s.size() == 5 && s[2] == QLatin1String("covers") && !s[3].isEmpty())
                return cover(request, s[3], s[4]);
        } else if (area == QLatin1String("info") && s.size() == 2) {
            return info(request);
        } else if (area == QLatin1String("mails") && s.size() == 2) {
            return mail(request);
        }
        throw ApiError{404, QStringLiteral("Not found")};
    } catch (const ApiError &e) {
        HttpResponse r = HttpResponse::message(e.status, e.message);
        // HTTP requires a 401 to name the scheme the client should use.
        if (e.status == 401)
            r.addHeader("WWW-Authenticate", "Bearer");
        return r;
    } catch (const std::exception &e) {
        // Catches what the library or Qt code may throw besides ApiError, so that it does not
        // unwind into the event loop.
        return HttpResponse::message(500,
                                     QStringLiteral("Internal error: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Returns the id of the user the token was issued to. A missing header, another scheme and an
// unknown token all give 401 with their own message; the scheme name may be in any letter case.
QString ReferenceApi::authenticate(const HttpRequest &request) const {
    const QByteArray header = request.header("authorization");
    if (header.isEmpty())
        throw ApiError{401, QStringLiteral("Authorization required")};
    const qsizetype space = header.indexOf(' ');
    if (space <= 0 || header.left(space).toLower() != "bearer")
        throw ApiError{401, QStringLiteral("Bearer token required")};
    const QString token = QString::fromLatin1(header.mid(space + 1).trimmed());
    const auto it = _tokens.constFind(token);
    if (token.isEmpty() || it == _tokens.constEnd())
        throw ApiError{401, QStringLiteral("Invalid token")};
    return *it;
}

// For endpoints that serve the same content to everyone, so the user id is dropped. With
// requireAuth off the header is not looked at, and even a stale token passes.
void ReferenceApi::authenticateIfRequired(const HttpRequest &request) const {
    if (_config.requireAuth)
        authenticate(request);
}

HttpResponse ReferenceApi::login(const HttpRequest &request) {
    allowMethods(request, {"POST"});
    const QJsonObject body = objectBody(request);
    const QString username = requireString(body, "username");
    const QString password = requireString(body, "password");
    const User *user = _library.userByName(username);
    // An unknown name and a wrong password get the same answer, so the reply does not tell which
    // user names exist.
    if (!user || !user->password.matches(password))
        throw ApiError{401, QStringLiteral("Invalid username or password")};
    const QString token = newToken();
    // Adds to the earlier tokens instead of replacing them, so one user can be logged in from
    // several clients at once.
    _tokens.insert(token, user->id);
    return HttpResponse::json(200, toJson(QJsonObject{{QStringLiteral("id"), user->id},
                                                      {QStringLiteral("username"), user->username},
                                                      {QStringLiteral("token"), token}}));
}

// Reads the user without a null check, so `userId` must name an existing user. userScoped ensures
// this by passing only the id that authenticate returned.
HttpResponse ReferenceApi::tree(const QString &userId, int status) {
    const User *user = _library.userById(userId);
    return HttpResponse::json(status, _library.folderJsonText(user->rootFolderId, _config.treeSongs));
}

// Checks the token before the path, so an unknown path under a user gives 401 or 403 first.
// Deletions answer 204; the other changes return the whole tree, which lets a client replace its
// copy without a second request.
HttpResponse ReferenceApi::userScoped(const HttpRequest &request, const QString &userId) {
    const QString caller = authenticate(request);
    if (caller != userId)
        throw ApiError{403, QStringLiteral("This library belongs to another user")};

    const QStringList &s = request.segments;
    const QString kind = s[3];
    // value() gives an empty string when the path is shorter; `id` and `action` are used only
    // after the segment count has been checked.
    const QString id = s.value(4);
    const QString action = s.value(5);

    if (kind == QLatin1String("folders")) {
        if (s.size() == 4) {
            allowMethods(request, {"GET", "POST"});
            if (request.method == "GET")
                return tree(userId, 200);
            const QJsonObject body = objectBody(request);
            // The three fields are read before createFolder is entered, so a missing one gives a
            // 400 with nothing created.
            _library.createFolder(userId, requireString(body, "id"), requireString(body, "name"),
                                  requireString(body, "parent_folder_id"));
            return tree(userId, 201);
        }
        if (s.size() == 5) {
            allowMethods(request, {"DELETE"});
            _library.deleteFolder(userId, id);
            return HttpResponse::empty(204);
        }
        if (s.size() == 6 && action == QLatin1String("rename")) {
            allowMethods(request, {"PATCH"});
            _library.renameFolder(userId, id, requireString(objectBody(request), "name"));
            return tree(userId, 200);
        }
        if (s.size() == 6 && action == QLatin1String("move")) {
            allowMethods(request, {"PATCH"});
            _library.moveFolder(userId, id, requireString(objectBody(request), "parent_folder_id"));
            return tree(userId, 200);
        }
    } else if (kind == QLatin1String("playlists")) {
        if (s.size() == 4) {
            allowMethods(request, {"POST"});
            const QJsonObject body = objectBody(request);
            _library.createPlaylist(userId, requireString(body, "id"), requireString(body, "name"),
                                    requireString(body, "parent_folder_id"));
            return tree(userId, 201);
        }
        if (s.size() == 5) {
            allowMethods(request, {"GET", "DELETE"});
            if (request.method == "GET") {
                // Called only for its throw. playlistJsonText takes no user, so without this line
                // any logged-in user could read another user's playlist by its id.
                _library.ownedPlaylist(userId, id);
                // Songs are included here whatever treeSongs says; that setting applies to the
                // tree alone.
                return HttpResponse::json(200, _library.playlistJsonText(id, true));
            }
            _library.deletePlaylist(userId, id);
            return HttpResponse::empty(204);
        }
        if (s.size() == 6 && action == QLatin1String("rename")) {
            allowMethods(request, {"PATCH"});
            _library.renamePlaylist(userId, id, requireString(objectBody(request), "name"));
            return tree(userId, 200);
        }
        if (s.size() == 6 && action == QLatin1String("move")) {
            allowMethods(request, {"PATCH"});
            _library.movePlaylist(userId, id, requireString(objectBody(request), "parent_folder_id"));
            return tree(userId, 200);
        }
        if (s.size() == 6 && action == QLatin1String("songs")) {
            allowMethods(request, {"POST"});
            _library.addSong(userId, id, requireString(objectBody(request), "song_id"));
            return tree(userId, 200);
        }
        // The seventh segment names the song to remove, whereas adding one takes "song_id" from
        // the body of a six-segment request.
        if (s.size() == 7 && action == QLatin1String("songs")) {
            allowMethods(request, {"DELETE"});
            _library.removeSong(userId, id, s[6]);
            return HttpResponse::empty(204);
        }
    }
    // Reached for an unknown kind, action or path length. A known path with the wrong method has
    // already ended in 405.
    throw ApiError{404, QStringLiteral("Not found")};
}

HttpResponse ReferenceApi::search(const HttpRequest &request) {
    allowMethods(request, {"GET"});
    authenticateIfRequired(request);
    const QString q = request.queryValue(QStringLiteral("q"));
    // Only a missing parameter is refused; "?q=" gives an empty, non-null string and is passed on
    // as an empty search.
    if (q.isNull())
        throw ApiError{400, QStringLiteral("The query parameter \"q\" is required")};
    return HttpResponse::json(200, toJson(_library.search(q, _config.searchLimit)));
}

HttpResponse ReferenceApi::info(const HttpRequest &request) {
    allowMethods(request, {"GET"});
    authenticateIfRequired(request);
    return HttpResponse::json(200, toJson(_library.info));
}

HttpResponse ReferenceApi::mail(const HttpRequest &request) {
    allowMethods(request, {"POST"});
    QString userId;
    // Anonymous mail is possible when no login is required, but a header that is sent must hold a
    // valid token. A stale one gives 401 instead of silently turning the mail anonymous.
    if (_config.requireAuth || !request.header("authorization").isEmpty())
        userId = authenticate(request);
    const QJsonObject body = objectBody(request);
    const QString category = requireString(body, "category");
    const QString message = requireString(body, "message");
    // Comes after the field checks, so a malformed request still gets its own error, but before
    // the content checks, so the configured text answers every well-formed mail.
    if (!_library.mailRejection.isEmpty())
        throw ApiError{400, _library.mailRejection};
    if (message.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("The message must not be empty")};
    // The permitted categories come from the same info document that clients fetch. If the list is
    // missing or empty, any category is accepted.
    const QJsonArray categories = _library.info.value(QLatin1String("request_mail_categories")).toArray();
    if (!categories.isEmpty() && !categories.contains(category))
        throw ApiError{400, QStringLiteral("Unknown category \"%1\"").arg(category)};

    // Numbered by the current count, so the first mail is "mail-1" and numbering starts over after
    // the control endpoint has emptied the list.
    const QString id = QStringLiteral("mail-%1").arg(_mails.size() + 1);
    _mails.append(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("category"), category},
        {QStringLiteral("message"), message},
        {QStringLiteral("userId"), userId.isEmpty() ? QJsonValue() : QJsonValue(userId)},
        {QStringLiteral("receivedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
    return HttpResponse::json(201, toJson(QJsonObject{{QStringLiteral("id"), id}}));
}

// Gives the absolute path of a file inside the media folder, or an empty string that callers
// answer with 404. canonicalFilePath resolves ".." and symbolic links and is empty for a file that
// does not exist, so the prefix test sees the real location.
QString ReferenceApi::mediaFile(const QString &relativePath) const {
    if (relativePath.isEmpty())
        return {};
    const QString root = QFileInfo(_config.mediaDir).canonicalFilePath();
    const QString path = QFileInfo(QDir(_config.mediaDir).filePath(relativePath)).canonicalFilePath();
    // The added slash matters: with the root "/srv/media", a file in "/srv/media2" would otherwise
    // pass as being inside it.
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

// Prepares a streamed answer: the path, headers and range are set here, and the connection opens
// and reads the file while sending.
HttpResponse ReferenceApi::download(const HttpRequest &request, const QString &fileId) {
    allowMethods(request, {"GET"});
    authenticateIfRequired(request);
    const SongFile *file = _library.fileById(fileId);
    if (!file)
        throw ApiError{404, QStringLiteral("File not found")};
    const QString path = mediaFile(file->path);
    if (path.isEmpty())
        throw ApiError{404, QStringLiteral("File is not available")};
    HttpResponse r;
    r.status = 200;
    r.filePath = path;
    r.transfer = _config.downloadMode;
    r.addHeader("Content-Type", audioContentType(file->format));
    // Validators of the file as it is on disk, so that a client can resume a cut transfer.
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified().toUTC();
    // Size and modification time in hex, so a change of either gives a new tag. A file of 4096
    // bytes has a tag that begins with 1000.
    const QByteArray etag =
        '"' + QByteArray::number(size, 16) + '-' + QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '"';
    // The C locale keeps day and month names English, as HTTP dates require, whatever the system
    // language is.
    const QByteArray lastModified =
        QLocale::c().toString(modified, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
    r.addHeader("ETag", etag);
    r.addHeader("Last-Modified", lastModified);
    // Ranges are offered only with a plain length. In chunked and gzip mode the whole file is sent
    // and a Range header is ignored.
    if (r.transfer != Transfer::Length)
        return r;
    r.addHeader("Accept-Ranges", "bytes");

    // One range, "bytes=first-" or "bytes=first-last"; anything else is answered in full, as is
    // a range whose If-Range names another version of the file.
    const QByteArray range = request.header("range").trimmed();
    const QByteArray ifRange = request.header("if-range").trimmed();
    if (!range.startsWith("bytes=") || range.contains(',') ||
        (!ifRange.isEmpty() && ifRange != etag && ifRange != lastModified))
        return r;
    const QByteArray bounds = range.mid(6);
    const qsizetype dash = bounds.indexOf('-');
    bool firstOk = false;
    // Needs a number before the dash. The suffix form "bytes=-500" has its dash at 0, so `firstOk`
    // stays false and the full file is sent.
    const qint64 first = dash > 0 ? bounds.left(dash).toLongLong(&firstOk) : -1;
    if (!firstOk || first < 0)
        return r;
    qint64 last = size - 1;
    if (dash + 1 < bounds.size()) {
        bool lastOk = false;
        last = bounds.mid(dash + 1).toLongLong(&lastOk);
        if (!lastOk || last < first)
            return r;
        // Clamped to the file: for 1000 bytes, "900-5000" ends at 999, as the open form "900-"
        // does.
        last = std::min(last, size - 1);
    }
    if (first >= size) {
        HttpResponse refused = HttpResponse::message(416, QStringLiteral("Range not satisfiable"));
        refused.addHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return refused;
    }
    r.status = 206;
    r.fileOffset = first;
    // Both ends are inclusive, hence the 1: bytes 900 to 999 make 100.
    r.fileLength = last - first + 1;
    r.addHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                     QByteArray::number(size));
    return r;
}

// An unknown quality, an unknown album and a cover that is unset or not on disk all end in 404,
// each with its own message.
HttpResponse ReferenceApi::cover(const HttpRequest &request, const QString &albumId, const QString &quality) {
    allowMethods(request, {"GET"});
    authenticateIfRequired(request);
    if (quality != QLatin1String("hq") && quality != QLatin1String("lq"))
        throw ApiError{404, QStringLiteral("Covers come in \"hq\" and \"lq\"")};
    const Album *album = _library.albumById(albumId);
    if (!album)
        throw ApiError{404, QStringLiteral("Album not found")};
    const QString path = mediaFile(quality == QLatin1String("hq") ? album->coverHq : album->coverLq);
    if (path.isEmpty())
        throw ApiError{404, QStringLiteral("This album has no cover")};
    // Keeps the default transfer, so downloadMode has no effect on covers.
    HttpResponse r;
    r.status = 200;
    r.filePath = path;
    r.addHeader("Content-Type", imageContentType(path));
    return r;
}

// Absent headers are stored as null, so these keys exist in each entry. "body" appears only when
// one was sent and kept, and "status" only once the answer has been made.
quint64 ReferenceApi::logRequest(const HttpRequest &request) {
    const QByteArray auth = request.header("authorization");
    const QByteArray type = request.header("content-type");
    QJsonObject entry{
        {QStringLiteral("method"), QString::fromLatin1(request.method)},
        {QStringLiteral("path"), request.path},
        {QStringLiteral("query"), QString::fromUtf8(request.rawQuery)},
        {QStringLiteral("authorization"),
         auth.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(auth))},
        {QStringLiteral("contentType"),
         type.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(type))},
    };
    const QByteArray range = request.header("range");
    entry.insert(QStringLiteral("range"),
                 range.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(range)));
    // The login body carries a password; it is never kept.
    if (!request.body.isEmpty() && request.path != QLatin1String("/api/users/login")) {
        // A JSON body is stored as JSON, so a reader of the log can look into its fields; anything
        // else is kept as text.
        const QJsonDocument doc = QJsonDocument::fromJson(request.body);
        if (doc.isObject())
            entry.insert(QStringLiteral("body"), doc.object());
        else if (doc.isArray())
            entry.insert(QStringLiteral("body"), doc.array());
        else
            entry.insert(QStringLiteral("body"), QString::fromUtf8(request.body));
    }
    // An index into the log would go wrong if the log were cleared while an answer is delayed; the
    // serial stays unique.
    const quint64 serial = _nextSerial++;
    _requestLog.append({serial, entry});
    return serial;
}

// Searches from the end, where recent requests are. If the log was cleared in the meantime nothing
// matches and the status is dropped.
void ReferenceApi::logStatus(quint64 serial, int status) {
    for (qsizetype i = _requestLog.size() - 1; i >= 0; --i) {
        if (_requestLog[i].first == serial) {
            _requestLog[i].second.insert(QStringLiteral("status"), status);
            return;
        }
    }
}

// Uses the same keys and value forms as patchConfig, so a client can read the settings, change
// some and send them back. An empty rejection is shown as null.
QJsonObject ReferenceApi::configJson() const {
    return {{QStringLiteral("requireAuth"), _config.requireAuth},
            {QStringLiteral("downloadMode"), transferName(_config.downloadMode)},
            {QStringLiteral("treeSongs"), _config.treeSongs},
            {QStringLiteral("searchLimit"), _config.searchLimit},
            {QStringLiteral("info"), _library.info},
            {QStringLiteral("mailRejection"),
             _library.mailRejection.isEmpty() ? QJsonValue() : QJsonValue(_library.mailRejection)}};
}

HttpResponse ReferenceApi::patchConfig(const QJsonObject &patch) {
    // Checked whole before anything changes, so a bad patch changes nothing.
    ServerConfig config = _config;
    // Works on copies of the info and the rejection as well, since those two live in the library
    // and not in the configuration.
    QJsonObject info = _library.info;
    QString rejection = _library.mailRejection;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == QLatin1String("requireAuth") && v.isBool()) {
            config.requireAuth = v.toBool();
        } else if (key == QLatin1String("treeSongs") && v.isBool()) {
            // A fractional number such as 2.5 makes toInt return the default of -1, so it is
            // refused along with 0 and negative values.
            config.treeSongs = v.toBool();
        } else if (key == QLatin1String("searchLimit") && v.isDouble() && v.toInt(-1) > 0) {
            config.searchLimit = v.toInt();
        } else if (key == QLatin1String("downloadMode") && v.isString()) {
            const QString mode = v.toString();
            if (mode == QLatin1String("length"))
                config.downloadMode = Transfer::Length;
            else if (mode == QLatin1String("chunked"))
                config.downloadMode = Transfer::Chunked;
            else if (mode == QLatin1String("gzip"))
                config.downloadMode = Transfer::Gzip;
            else
                throw ApiError{
                    400, QStringLiteral("\"downloadMode\" must be \"length\", \"chunked\" or \"gzip\"")};
        } else if (key == QLatin1String("info") && v.isObject()) {
            // Replaces the whole info object; keys left out of the patch are gone afterwards.
            info = v.toObject();
        } else if (key == QLatin1String("mailRejection") && (v.isString() || v.isNull())) {
            // Null becomes an empty string, which makes the server accept mails again.
            rejection = v.toString();
        } else {
            throw ApiError{400, QStringLiteral("\"%1\" is not a setting or has the wrong type").arg(key)};
        }
    }
    _config = config;
    _library.info = info;
    _library.mailRejection = rejection;
    return HttpResponse::json(200, toJson(configJson()));
}

// Needs no token; the loopback check at the top guards each endpoint below it instead.
HttpResponse ReferenceApi::control(const HttpRequest &request) {
    try {
        if (!request.peer.isLoopback())
            throw ApiError{403, QStringLiteral("Control endpoints answer only on the loopback interface")};
        const QStringList &s = request.segments;
        // Any path that does not have exactly two segments becomes an empty name, matches nothing
        // below and ends in 404.
        const QString what = s.size() == 2 ? s[1] : QString();
        if (what == QLatin1String("faults")) {
            allowMethods(request, {"GET", "POST", "DELETE"});
            if (request.method == "GET")
                return HttpResponse::json(200, toJson(_faults.toJson()));
            if (request.method == "DELETE") {
                _faults.clear();
                return HttpResponse::empty(204);
            }
            QString error;
            const auto rule = FaultRule::fromJson(objectBody(request), &error);
            if (!rule)
                throw ApiError{400, error};
            // The id is assigned by the injector and returned so that the caller can find its rule
            // in the GET list.
            const int id = _faults.add(*rule);
            return HttpResponse::json(201, toJson(QJsonObject{{QStringLiteral("id"), id}}));
        }
        if (what == QLatin1String("mails")) {
            allowMethods(request, {"GET", "DELETE"});
            if (request.method == "DELETE") {
                _mails = {};
                return HttpResponse::empty(204);
            }
            return HttpResponse::json(200, toJson(_mails));
        }
        if (what == QLatin1String("requests")) {
            allowMethods(request, {"GET", "DELETE"});
            if (request.method == "DELETE") {
                _requestLog.clear();
                return HttpResponse::empty(204);
            }
            QJsonArray out;
            // Only the entries go out; the serials serve logStatus alone.
            for (const auto &entry : std::as_const(_requestLog))
                out.append(entry.second);
            return HttpResponse::json(200, toJson(out));
        }
        if (what == QLatin1String("config")) {
            allowMethods(request, {"GET", "PATCH"});
            if (request.method == "GET")
                return HttpResponse::json(200, toJson(configJson()));
            return patchConfig(objectBody(request));
        }
        if (what == QLatin1String("tokens")) {
            allowMethods(request, {"DELETE"});
            // Ends all sessions at once: a request that carries an earlier token now fails with
            // 401 wherever the token is checked.
            _tokens.clear();
            return HttpResponse::empty(204);
        }
        if (what == QLatin1String("save")) {
            allowMethods(request, {"POST"});
            if (_config.savePath.isEmpty())
                throw ApiError{409, QStringLiteral("No save path was given at start-up")};
            // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
            // save leaves the previous one intact. commit also reports an earlier write error,
            // which is why the write itself is not checked.
            QSaveFile file(_config.savePath);
            if (!file.open(QIODevice::WriteOnly))
                throw ApiError{
                    500, QStringLiteral("Cannot write %1: %2").arg(_config.savePath, file.errorString())};
            file.write(QJsonDocument(_library.toSeed()).toJson(QJsonDocument::Indented));
            if (!file.commit())
                throw ApiError{
                    500, QStringLiteral("Cannot write %1: %2").arg(_config.savePath, file.errorString())};
            return HttpResponse::empty(204);
        }
        throw ApiError{404, QStringLiteral("Unknown control endpoint")};
    } catch (const ApiError &e) {
        return HttpResponse::message(e.status, e.message);
    }
}

} // namespace orvelle::refserver
