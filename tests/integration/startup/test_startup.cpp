/*
 * Builds the application from a registry of test services and checks what start-up does with them:
 * the support directory it makes, the services it insists on and the requests it sends. Every test
 * gets its registry from one helper, which can also store a server address before start-up reads
 * it. The tests then await Application::create() and look at the resulting application, the disk
 * or the request log of a local reference server. One table of services drives both the rows and
 * the body of the test for missing ones.
 */
#include "app/main.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "await.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/pulse_output.h"
#include "platform/http/http_client.h"
#include "platform/keychain/keychain.h"
#include "platform/media_session/media_session_service.h"
#include "platform/paths/path_provider.h"
#include "platform/preferences/preferences_store.h"
#include "reference_server_process.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <stdexcept>

using namespace orvelle;

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;

    // The name becomes a directory of its own below the shared temporary one, so no test sees the
    // settings or data of another. Without a server address nothing is written to the preferences.
    platform::ServiceRegistry registry(const QString &name, const QString &serverUrl = {}) {
        // No trailing slash and not yet existing, as on a first run.
        platform::ServiceRegistry r =
            test::hostServices(_tmp.filePath(name + QStringLiteral("/data/Orvelle")),
                               _tmp.filePath(name + QStringLiteral("/settings.json")));
        if (!serverUrl.isEmpty())
            test::await(r.get<platform::PreferencesStore>()->setString(settings_keys::serverUrl, serverUrl));
        return r;
    }

    // A registry losing the service of that type.
    template <typename T> static void without(platform::ServiceRegistry &r) {
        // There is no call for taking a service out, so an empty pointer is registered over it;
        // registering a type again replaces what was there.
        r.registerService<T>({}, nullptr);
    }

    // Each service start-up takes, by the name it reports, and how a registry loses it.
    static const std::map<QString, void (*)(platform::ServiceRegistry &)> &droppers() {
        // The keys do double duty: they name the test rows, and they must match word for word the
        // name in the error start-up throws.
        static const std::map<QString, void (*)(platform::ServiceRegistry &)> all{
            {QStringLiteral("path provider"), &without<platform::PathProvider>},
            {QStringLiteral("audio output"), &without<platform::PulseOutput>},
            {QStringLiteral("preferences store"), &without<platform::PreferencesStore>},
            {QStringLiteral("keychain"), &without<platform::Keychain>},
            {QStringLiteral("audio session"), &without<platform::AudioSession>},
            {QStringLiteral("media session"), &without<platform::MediaSessionService>},
        };
        return all;
    }

private Q_SLOTS:
    void appSupportDirectoryEndsInSlashAndExists() {
        const auto services = registry(QStringLiteral("first-run"));
        auto app = test::await(Application::create(services));
        QVERIFY(app);
        QVERIFY(appSupportDirectory().endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(appSupportDirectory()).isDir());
        // absolutePath() leaves off the trailing slash, so the two paths compare equal although
        // only one of them ends in it.
        QCOMPARE(QDir(appSupportDirectory()).absolutePath(),
                 QDir(_tmp.filePath(QStringLiteral("first-run/data/Orvelle"))).absolutePath());
    }

    // Start-up takes every service from the host; a registry without one is a mistake it names
    // before building anything.
    void missingServiceIsNamed_data() {
        QTest::addColumn<QString>("named");
        for (const auto &[name, drop] : droppers())
            QTest::newRow(qPrintable(name)) << name;
    }

    void missingServiceIsNamed() {
        QFETCH(QString, named);
        auto services = registry(QStringLiteral("missing-") + named);
        droppers().at(named)(services);
        // Stays empty if nothing is thrown, and then the comparison below fails.
        QString message;
        try {
            test::await(Application::create(services));
        } catch (const std::runtime_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("Native service not registered: ") + named);
        // The data directory would be one of the first traces of a start-up that had gone ahead;
        // its absence shows the check came before any building.
        QVERIFY(!QFileInfo::exists(_tmp.filePath(QStringLiteral("missing-%1/data").arg(named))));
    }

    // A service registered again takes the first one's place, under the new name.
    void serviceRegisteredAgainReplacesTheFirst() {
        auto services = registry(QStringLiteral("replaced"));
        // The names before the change, to compare number and position with afterwards.
        const QList<QString> names = services.names();
        const auto keychain = std::make_shared<platform::Keychain>(QStringLiteral("Elsewhere"));
        services.registerService<platform::Keychain>(QStringLiteral("other_keychain"), keychain);
        QCOMPARE(services.get<platform::Keychain>(), keychain);
        QCOMPARE(services.names().size(), names.size());
        // The new name must stand at the index the old one had, so the order of the services is
        // kept too.
        QCOMPARE(services.names().indexOf(QStringLiteral("other_keychain")),
                 names.indexOf(QStringLiteral("keychain")));
        QVERIFY(!services.names().contains(QStringLiteral("keychain")));
    }

    void noRequestWithoutStoredLogin() {
        test::ReferenceServer server;
        QVERIFY(server.start());
        // Clears whatever starting the server may have logged, and does so before the application
        // exists, so that any request of its own would be counted.
        server.resetRequestLog();
        const auto services = registry(QStringLiteral("no-login"), server.baseUrl());
        auto app = test::await(Application::create(services));
        QVERIFY(app);
        // Runs the event loop a little longer, as a request begun in the background could arrive
        // after create() has returned.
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
        // Both logs are emptied after start-up, so the counts below cover only the requests made
        // here.
        first.resetRequestLog();
        second.resetRequestLog();
        try {
            test::await(app->httpClient().get(QStringLiteral("/api/info")));
        } catch (const platform::HttpException &) {
            // An answer of any kind will do: only where the request went matters here.
        }
        QCOMPARE(first.requestCount(QStringLiteral("/api/info")), 1);
        // The client is neither rebuilt nor told of the change; the next request has to pick up
        // the new address from the settings.
        test::await(app->settingsRepository().setServerURL(second.baseUrl()));
        try {
            test::await(app->httpClient().get(QStringLiteral("/api/info")));
        } catch (const platform::HttpException &) {
        }
        // Still 1: the second request must not have reached the old server as well.
        QCOMPARE(first.requestCount(QStringLiteral("/api/info")), 1);
        QCOMPARE(second.requestCount(QStringLiteral("/api/info")), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
