#pragma once

#include "fault_injector.h"
#include "http_server.h"
#include "library.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>

namespace orvelle::refserver {

struct ServerConfig {
    QString mediaDir;
    QString savePath; // where POST /_control/save writes the seed
    bool requireAuth = true;
    Transfer downloadMode = Transfer::Length;
    bool treeSongs = true; // playlists in the folder tree carry their songs
    int searchLimit = 200;
    bool verbose = false;
};

// The music server's endpoints plus the control endpoints that tests use.
class ReferenceApi : public QObject {
    Q_OBJECT
public:
    ReferenceApi(Library library, ServerConfig config, QObject *parent = nullptr);

    void handle(const HttpRequest &request, const Responder &respond);

private:
    HttpResponse route(const HttpRequest &request);
    HttpResponse control(const HttpRequest &request);

    HttpResponse login(const HttpRequest &request);
    HttpResponse userScoped(const HttpRequest &request, const QString &userId);
    HttpResponse search(const HttpRequest &request);
    HttpResponse info(const HttpRequest &request);
    HttpResponse mail(const HttpRequest &request);
    HttpResponse download(const HttpRequest &request, const QString &fileId);
    HttpResponse cover(const HttpRequest &request, const QString &albumId, const QString &quality);

    // The user id that the bearer token belongs to; throws 401 without a valid one.
    QString authenticate(const HttpRequest &request) const;
    void authenticateIfRequired(const HttpRequest &request) const;
    // The media file for a relative path, refusing anything outside the media folder.
    [[nodiscard]] QString mediaFile(const QString &relativePath) const;
    HttpResponse tree(const QString &userId, int status);

    quint64 logRequest(const HttpRequest &request);
    void logStatus(quint64 serial, int status);
    HttpResponse patchConfig(const QJsonObject &patch);
    [[nodiscard]] QJsonObject configJson() const;

    Library _library;
    ServerConfig _config;
    FaultInjector _faults;
    QHash<QString, QString> _tokens; // token -> user id
    QJsonArray _mails;
    QList<QPair<quint64, QJsonObject>> _requestLog;
    quint64 _nextSerial = 1;
};

} // namespace orvelle::refserver
