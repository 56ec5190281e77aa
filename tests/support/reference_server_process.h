#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace orvelle::test {

// A blocking answer from the reference server, for test set-up and checks.
struct ServerReply {
    int status = 0;                               // 0: no answer (connection refused, closed or cut short)
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-case
    QByteArray body;
    bool complete = false; // the whole body arrived as announced

    [[nodiscard]] QByteArray header(const QByteArray &lowerName) const;
    [[nodiscard]] QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// Runs the reference music server as a child process on a free port of 127.0.0.1.
class ReferenceServer {
public:
    struct Options {
        QString seedFile; // empty: the generated test seed (ORVELLE_FIXTURES_DIR "/seed_test.json")
        QString mediaDir; // empty: the generated media folder of that seed
        bool requireAuth = true;
        QStringList extraArgs;
    };

    ReferenceServer();
    explicit ReferenceServer(Options options);
    ~ReferenceServer();
    ReferenceServer(const ReferenceServer &) = delete;
    ReferenceServer &operator=(const ReferenceServer &) = delete;

    // Starts with --port 0 and waits for the line that names the port; false on failure (see errorString).
    bool start();
    void stop();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:<port>"
    [[nodiscard]] QString errorString() const;

    // Known credentials of the test seed.
    static QString testUserId();
    static QString testUserName();
    static QString testPassword();
    static QString testRootFolderId();
    // A second user of the test seed, for requests into someone else's library.
    static QString otherUserId();
    static QString otherUserName();
    static QString otherPassword();

    static QString fixturesDir();
    static QJsonObject fixtureManifest(); // ORVELLE_FIXTURES_DIR "/manifest.json"

    QString login(const QString &user, const QString &password); // returns the token, or empty

    // Control endpoints; see tools/reference_server/README.md for the shapes.
    void injectFault(const QJsonObject &fault);
    void clearFaults();
    [[nodiscard]] QJsonArray mails();
    void clearMails();
    [[nodiscard]] int requestCount(const QString &pathPrefix);
    [[nodiscard]] QJsonArray
    requestLog(); // [{method, path, query, authorization, contentType, body, status}]
    void resetRequestLog();
    QJsonObject setConfig(const QJsonObject &patch); // returns the resulting configuration
    void revokeTokens();

    // A plain blocking HTTP exchange with the server (a fresh connection each time).
    ServerReply request(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
                        const QString &token = {}, const QByteArray &contentType = "application/json");

private:
    ServerReply control(const QByteArray &method, const QString &path, const QByteArray &body = {});

    Options _options;
    std::unique_ptr<QProcess> _process;
    quint16 _port = 0;
    QString _error;
};

} // namespace orvelle::test
