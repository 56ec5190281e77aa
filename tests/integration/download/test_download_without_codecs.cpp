// A program whose audio libraries' module cannot be loaded (a broken install): a download of a real
// song is refused with the cause playback names, the decoder that cannot be loaded, not as a
// server that sent no audio, and leaves nothing on disk. Its own process, since the module is
// loaded once per process.
#include "app/model/remote_file.h"
#include "app/service/api/download/download_api.h"
#include "app/util/app_paths.h"
#include "integration/download/download_failure.h"
#include "platform/audio/audio_decoder.h"
#include "platform/codecs/codecs.h"
#include "platform/http/http_client.h"
#include "platform/metadata/metadata_reader.h"
#include "reference_server_process.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvelle;
using orvelle::test::failureOf;
using orvelle::test::ReferenceServer;

class TestDownloadWithoutCodecs : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    ReferenceServer _server;
    QString _token;
    QString _reason;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        platform::codecs::setModulePath(_dir.filePath(QStringLiteral("gone/liborvelle_codecs.so")));
        QVERIFY(!platform::codecs::load(&_reason));
        QVERIFY(_reason.contains(QStringLiteral("gone/liborvelle_codecs.so")));
        // Too late once loaded: the first answer stays.
        platform::codecs::setModulePath(QString());
        QString again;
        QVERIFY(!platform::codecs::load(&again));
        QCOMPARE(again, _reason);

        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        QVERIFY(!_token.isEmpty());
        setAppSupportDirectory(_dir.path() + QStringLiteral("/support/"));
    }

    void downloadNamesTheMissingDecoder_data() {
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("format");
        QTest::newRow("flac") << QStringLiteral("file-flac") << QStringLiteral("flac");
        QTest::newRow("wav") << QStringLiteral("file-wav") << QStringLiteral("wav");
    }
    void downloadNamesTheMissingDecoder() {
        QFETCH(QString, fileId);
        QFETCH(QString, format);
        platform::HttpClient http;
        http.setBaseUrl(_server.baseUrl());
        const QByteArray header = "Bearer " + _token.toUtf8();
        http.addInterceptor([header](platform::HttpRequest &r) { r.setHeader("Authorization", header); });
        DownloadApi api(http);
        RemoteFile file;
        file.id = fileId;
        file.format = format;
        QVERIFY(QDir().mkpath(RemoteFile::getDownloadDirectory()));

        const QString sentence = QStringLiteral("The audio decoder cannot be loaded (%1)").arg(_reason);
        QCOMPARE(platform::MetadataReader::readersMissing(), std::optional<QString>(_reason));
        QCOMPARE(QCoro::waitFor(failureOf(api, file)), sentence);
        QCOMPARE(QDir(RemoteFile::getDownloadDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());

        // Playback says the same, before it looks at the bytes.
        const auto bytes = std::make_shared<const QByteArray>(QByteArrayLiteral("RIFF"));
        try {
            platform::AudioDecoder decoder(bytes, 48000);
            QFAIL("a decoder was made without its module");
        } catch (const platform::AudioDecodeError &e) {
            QCOMPARE(QString::fromStdString(e.what()), sentence);
        }
    }
};

QTEST_MAIN(TestDownloadWithoutCodecs)
#include "test_download_without_codecs.moc"
