/*
 * Starts the application through Application::create on services built for the test and checks the
 * outcome from outside, by the directory it made and by the requests that local reference servers
 * logged. The tests share one temporary directory, but each passes registry() its own subfolder
 * name, so no settings carry over between them. A server address must be in the store before
 * create runs, and a server's log is reset before the step whose requests are counted.
 */
#include "app/main.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "await.h"
#include "platform/http/http_client.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"
#include "reference_server_process.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle;

namespace {

class TempPaths : public platform::PathProvider {
public:
    explicit TempPaths(QString dir)
        : _dir(std::move(dir)) {}
    [[nodiscard]] QString applicationSupportDirectory() const override { return _dir; }

private:
    QString _dir;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

    // An empty serverUrl leaves the key out of the store altogether, as on a first run. Otherwise
    // the write is awaited, so the application can't start before the address is there to read.
    platform::ServiceRegistry registry(const QString &name, const QString &serverUrl = {}) {
        platform::ServiceRegistry r;
        // No trailing slash and not yet existing, as on a first run.
        r.registerService<platform::PathProvider>(
            QStringLiteral("path_provider"),
            std::make_shared<TempPaths>(_tmp.filePath(name + QStringLiteral("/data/Orvelle"))));
        auto store = std::make_shared<platform::PreferencesStore>(
            _tmp.filePath(name + QStringLiteral("/settings.json")));
        if (!serverUrl.isEmpty())
            test::await(store->setString(settings_keys::serverUrl, serverUrl));
        r.registerService<platform::PreferencesStore>(QStringLiteral("shared_preferences"), store);
        return r;
    }

private Q_SLOTS:
    void appSupportDirectoryEndsInSlashAndExists() {
        const auto services = registry(QStringLiteral("first-run"));
        auto app = test::await(Application::create(services));
        QVERIFY(app);
        QVERIFY(appSupportDirectory().endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(appSupportDirectory()).isDir());
        // The two paths differ by the trailing slash checked above. Going through
        // QDir::absolutePath drops it, so only the location is compared.
        QCOMPARE(QDir(appSupportDirectory()).absolutePath(),
                 QDir(_tmp.filePath(QStringLiteral("first-run/data/Orvelle"))).absolutePath());
    }

    void noRequestWithoutStoredLogin() {
        test::ReferenceServer server;
        QVERIFY(server.start());
        server.resetRequestLog();
        const auto services = registry(QStringLiteral("no-login"), server.baseUrl());
        auto app = test::await(Application::create(services));
        QVERIFY(app);
        // A request begun in the background during startup needs the event loop to reach the
        // server. Counting straight after create could miss it.
        QTest::qWait(200);
        QCOMPARE(server.requestLog().size(), 0);
    }

    void changedServerAddressTakesEffectWithTheNextRequest() {
        test::ReferenceServer first;
        test::ReferenceServer second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        const auto services = registry(QStringLiteral("switch"), first.baseUrl());
        auto app = test::await(Application::create(services));
        // Cleared after create, so that the counts below belong to the two explicit requests and
        // not to startup.
        first.resetRequestLog();
        second.resetRequestLog();
        try {
            test::await(app->httpClient().get(QStringLiteral("/api/info")));
        } catch (const platform::HttpException &) {
            // An answer of any kind will do: only where the request went matters here.
        }
        QCOMPARE(first.requestCount(QStringLiteral("/api/info")), 1);
        test::await(app->settingsRepository().setServerURL(second.baseUrl()));
        try {
            test::await(app->httpClient().get(QStringLiteral("/api/info")));
        } catch (const platform::HttpException &) {
        }
        // The same client sends both requests with no restart between them. The first server
        // staying at 1 shows that the old address was dropped, and the second reaching 1 shows
        // where the request went instead.
        QCOMPARE(first.requestCount(QStringLiteral("/api/info")), 1);
        QCOMPARE(second.requestCount(QStringLiteral("/api/info")), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
