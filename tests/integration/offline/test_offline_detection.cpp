// Which failures make the program offline: a table of real failures of the library tree's request
// (a closed port, an unknown host, a server that never answers, error statuses, an unreadable body,
// a connection closed without an answer), each read into its failure kind, and with a kept tree
// on disk only those of a server that cannot be reached answer with the kept copy.
#include "integration/api/api_harness.h"

#include "app/service/api/playlists/playlists_api.h"
#include "app/service/api/playlists/playlists_repository.h"
#include "app/service/offline/offline_library.h"
#include "app/util/answer_reader.h"

#include <QTcpSocket>

using namespace orvelle;
using namespace orvelle::test;

namespace {

// Accepts connections and never answers, like a server that drops every packet after the
// handshake.
class SilentServer : public QTcpServer {
public:
    bool start() { return listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

protected:
    void incomingConnection(qintptr handle) override {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
    }
};

} // namespace

class TestOfflineDetection : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    std::unique_ptr<ReferenceServer> _server;
    SilentServer _silent;
    std::unique_ptr<ApiHarness> _h;
    std::unique_ptr<SettingsRepository> _settings;
    std::unique_ptr<OfflineLibrary> _offline;
    std::unique_ptr<PlaylistsApi> _api;
    std::unique_ptr<PlaylistsRepository> _repository;

private Q_SLOTS:
    void initTestCase() {
        _server = std::make_unique<ReferenceServer>();
        QVERIFY2(_server->start(), qPrintable(_server->errorString()));
        QVERIFY(_silent.start());
        LoginPlace place{_tmp.filePath(QStringLiteral("settings.json"))};
        _h = std::make_unique<ApiHarness>(place, _server->baseUrl());
        QVERIFY(_h->login());
        platform::HttpLimits limits = _h->http->limits();
        // The silent server's request ends soon; the others are answered long before.
        limits.apiIdleMs = 500;
        _h->http->setLimits(limits);
        _settings = std::make_unique<SettingsRepository>(*_h->store);
        QCoro::waitFor(_settings->setOfflineLibraryEnabled(true));
        _offline = std::make_unique<OfflineLibrary>(*_settings, *_h->http,
                                                    _tmp.filePath(QStringLiteral("support/")));
        _api = std::make_unique<PlaylistsApi>(*_h->http);
        _repository = std::make_unique<PlaylistsRepository>(*_api, *_h->auth);
        _repository->setOfflineLibrary(_offline.get());
        // A tree answered once is kept.
        const Result<PlaylistFolder> first = waitValue(_repository->getRootPlaylistFolder());
        QVERIFY(first.isOk());
        QVERIFY(_offline->hasKeptTree(ReferenceServer::testUserId()));
        QVERIFY(!_offline->isOffline());
    }

    void kinds_data() {
        QTest::addColumn<QString>("serverUrl"); // empty: the reference server
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<FailureKind::Kind>("kind");
        QTest::addColumn<bool>("offline");
        using K = FailureKind::Kind;
        QTest::newRow("refused") << unreachableBaseUrl() << QJsonObject() << K::Unreachable << true;
        QTest::newRow("host not found")
            << QStringLiteral("http://orvelle-test.invalid") << QJsonObject() << K::Unreachable << true;
        QTest::newRow("never answers") << _silent.baseUrl() << QJsonObject() << K::Unreachable << true;
        QTest::newRow("401") << QString() << QJsonObject{{"status", 401}} << K::LoginExpired << false;
        QTest::newRow("403") << QString() << QJsonObject{{"status", 403}} << K::Refused << false;
        QTest::newRow("500") << QString() << QJsonObject{{"status", 500}} << K::Refused << false;
        QTest::newRow("unreadable") << QString()
                                    << QJsonObject{{"status", 200},
                                                   {"body", "[1"},
                                                   {"contentType", "application/json"}}
                                    << K::Unexpected << false;
        QTest::newRow("closed without answer")
            << QString() << QJsonObject{{"close", true}} << K::NoAnswer << false;
    }

    void kinds() {
        QFETCH(QString, serverUrl);
        QFETCH(QJsonObject, fault);
        QFETCH(FailureKind::Kind, kind);
        QFETCH(bool, offline);
        if (!serverUrl.isEmpty())
            QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, serverUrl));
        if (!fault.isEmpty()) {
            // For the api and the repository, and the resend of a request whose connection closed.
            fault.insert(QStringLiteral("times"), 10);
            _server->injectFault(::orvelle::test::fault(QStringLiteral("/api/users/*/folders"), fault));
        }

        const Result<PlaylistFolder> direct =
            waitValue(_api->getRootPlaylistFolder(ReferenceServer::testUserId()));
        QVERIFY(direct.isErr());
        QCOMPARE(direct.error().kind(), kind);
        QCOMPARE(OfflineLibrary::meansOffline(kind), offline);

        // Through the repository: the kept copy stands in only for a server that cannot be reached.
        const Result<PlaylistFolder> shown = waitValue(_repository->getRootPlaylistFolder());
        QCOMPARE(shown.isOk(), offline);
        QCOMPARE(_offline->isOffline(), offline);
        if (offline)
            QCOMPARE(shown.value().id, ReferenceServer::testRootFolderId());
        else
            QCOMPARE(shown.error().kind(), kind);

        // The server back as it was: the next answer ends the offline state.
        _server->clearFaults();
        QCoro::waitFor(_h->store->setString(settings_keys::serverUrl, _server->baseUrl()));
        QVERIFY(waitValue(_repository->getRootPlaylistFolder()).isOk());
        QVERIFY(!_offline->isOffline());
    }

    // The kept tree shown at the first fetch of a run, before the server had a chance to answer:
    // offline until the first answer. An answer to a fetch asks for no refetch (it is on screen
    // already); a check that answers does, as the fetch behind the copy may still be waiting.
    void firstFetchShowsTheKeptTree_data() {
        QTest::addColumn<bool>("byCheck");
        QTest::addColumn<int>("refetches");
        QTest::newRow("the tree answers") << false << 0;
        QTest::newRow("a check answers") << true << 1;
    }

    void firstFetchShowsTheKeptTree() {
        QFETCH(bool, byCheck);
        QFETCH(int, refetches);
        // A new run: nothing asked yet.
        OfflineLibrary run(*_settings, *_h->http, _tmp.filePath(QStringLiteral("support/")));
        QSignalSpy reachable(&run, &OfflineLibrary::reachable);
        const std::optional<PlaylistFolder> shown =
            QCoro::waitFor(run.keptTreeAtOnce(ReferenceServer::testUserId()));
        QVERIFY(shown);
        QCOMPARE(shown->id, ReferenceServer::testRootFolderId());
        QVERIFY(run.isOffline());
        // Only the first fetch of a run, or one while offline, is shown from the copy.
        QVERIFY(QCoro::waitFor(run.keptTreeAtOnce(ReferenceServer::testUserId())));
        if (byCheck) {
            run.requestCheck();
            QTRY_VERIFY(!run.isOffline());
        } else {
            const Result<PlaylistFolder> fresh =
                waitValue(_api->getRootPlaylistFolder(ReferenceServer::testUserId()));
            QVERIFY(fresh.isOk());
            run.treeAnswered(ReferenceServer::testUserId(), fresh.value());
            QVERIFY(!run.isOffline());
        }
        QCOMPARE(reachable.count(), refetches);
        QVERIFY(!QCoro::waitFor(run.keptTreeAtOnce(ReferenceServer::testUserId())));
    }

    void cleanupTestCase() {
        _repository.reset();
        _offline.reset();
        _h.reset();
        _server.reset();
    }
};

QTEST_GUILESS_MAIN(TestOfflineDetection)
#include "test_offline_detection.moc"
