// The program killed (SIGKILL) in the middle of a 100 MiB download and of settings writes, then
// started again: a partial download never counts as downloaded and its temporary file goes at the
// next start (while a live download's stays), the settings file holds exactly the content before
// or after the interrupted write, and the stored login survives.
//
// The program's own code runs in a child process: this executable started again with "--child".
#include "integration/api/api_harness.h"

#include "app/model/remote_file.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/api/playlists/playlists_api.h"
#include "app/service/api/playlists/playlists_repository.h"
#include "app/util/app_paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

using namespace orvelle;
using namespace orvelle::test;

namespace {

constexpr qint64 bigFileBytes = qint64(100) << 20;
const QString bigFileId = QStringLiteral("file-big");
// WAV: a header and then any bytes are audio, so random contents pass the download's audio check.
const QString bigFileFormat = QStringLiteral("wav");

RemoteFile bigFile() {
    RemoteFile f;
    f.id = bigFileId;
    f.format = bigFileFormat;
    return f;
}

QByteArray sha256Of(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// A 16-bit stereo PCM WAV header for a file of `fileBytes` bytes in all.
QByteArray wavHeader(qint64 fileBytes) {
    QByteArray h;
    const auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(char((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&h](quint16 v) {
        h.append(char(v & 0xff));
        h.append(char(v >> 8));
    };
    h.append("RIFF");
    u32(quint32(fileBytes - 8));
    h.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    h.append("data");
    u32(quint32(fileBytes - 44));
    return h;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QJsonObject readObject(const QString &path, bool *ok) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(fileBytes(path), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// The n-th settings write of a run (n ≥ 1): the key and its new value. Server addresses of varying
// length (trailing slashes, which the client ignores) keep the file's size changing between writes.
QPair<QString, QJsonValue> settingsWrite(quint32 seed, int n, const QString &baseUrl) {
    switch (n % 3) {
    case 0:
        return {settings_keys::serverUrl,
                baseUrl + QString(int(QRandomGenerator(seed ^ quint32(n)).bounded(8192)), QLatin1Char('/'))};
    case 1:
        return {settings_keys::discordRpcEnabled, (n / 3) % 2 == 0};
    default:
        return {settings_keys::dummySoundEnabled, (n / 3) % 2 == 1};
    }
}

// The settings object after writes 1..n over `base`.
QJsonObject settingsAfter(QJsonObject base, quint32 seed, int n, const QString &baseUrl) {
    for (int i = 1; i <= n; ++i) {
        const auto [key, value] = settingsWrite(seed, i, baseUrl);
        base.insert(key, value);
    }
    return base;
}

// Child: downloads the big file as the program does, with the stored login.
// Arguments: settings file, keyring service, support folder, and "resume" to resume cut downloads.
int downloadChild(const QStringList &args) {
    LoginPlace place{args.at(0), args.at(1)};
    ApiHarness h(place, QString());
    setAppSupportDirectory(args.at(2) + QLatin1Char('/'));
    DownloadApi api(*h.http);
    api.setResumeDownloads(args.value(3) == QLatin1String("resume"));
    DownloadRepository repository(api);
    DownloadCubit cubit(repository);
    QCoro::waitFor(cubit.downloadAndPrepareFile(bigFile()));
    std::printf("%s\n", qPrintable(cubit.kindName()));
    std::fflush(stdout);
    return cubit.kindName() == QLatin1String("DownloadLoaded") ? 0 : 1;
}

// Child: what start-up does with the download folder. Arguments: support folder, and "resume"
// when cut downloads are resumed.
int sweepChild(const QStringList &args) {
    setAppSupportDirectory(args.at(0) + QLatin1Char('/'));
    platform::HttpClient http;
    DownloadApi api(http);
    DownloadRepository repository(api);
    QCoro::waitFor(repository.removeLeftovers(args.value(1) == QLatin1String("resume")));
    return 0;
}

// Child: settings writes one after the other, each acknowledged on standard output once done.
// Arguments: settings file, seed, server address.
int settingsChild(const QStringList &args) {
    platform::PreferencesStore store(args.at(0));
    SettingsRepository settings(store);
    const quint32 seed = args.at(1).toUInt();
    for (int n = 1;; ++n) {
        const auto [key, value] = settingsWrite(seed, n, args.at(2));
        if (key == settings_keys::serverUrl)
            QCoro::waitFor(settings.setServerURL(value.toString()));
        else if (key == settings_keys::discordRpcEnabled)
            QCoro::waitFor(settings.setDiscordRPCEnabled(value.toBool()));
        else
            QCoro::waitFor(settings.setDummySoundEnabled(value.toBool()));
        std::printf("written %d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

class TestKilledMidway : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    std::unique_ptr<ReferenceServer> _server;
    LoginPlace _place;
    QString _support;
    QByteArray _bigHash;
    QString _token;
    QByteArray _loginEntry;
    QRandomGenerator _random;

    std::unique_ptr<QProcess> startChild(const QStringList &args) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
        return child;
    }

    // `mayHaveEnded`: the child may have finished on its own just before the signal.
    void killChild(QProcess &child, bool mayHaveEnded = false) {
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(30000));
        if (!mayHaveEnded || child.exitStatus() != QProcess::NormalExit)
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    std::unique_ptr<QProcess> startDownload(const QString &mode = {}) {
        return startChild(
            {QStringLiteral("download"), _place.settingsFile, _place.keychainService, _support, mode});
    }

    // What a start does with the download folder, as a program of its own.
    void sweep(const QString &mode = {}) {
        const auto child = startChild({QStringLiteral("sweep"), _support, mode});
        QVERIFY(child->waitForFinished(30000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }

    // A download run to its end by a restarted program: the whole file, and nothing else, in place.
    void downloadToTheEnd(const QString &mode = {}) {
        const auto child = startDownload(mode);
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->readAllStandardOutput().trimmed(), QByteArray("DownloadLoaded"));
        QCOMPARE(child->exitCode(), 0);
        QVERIFY(bigFile().isDownloaded());
        QCOMPARE(QDir(RemoteFile::getDownloadDirectory()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{bigFile().fileName()});
        QCOMPARE(sha256Of(bigFile().localPath()), _bigHash);
    }

    // The login as the program finds it after a restart: the same entry and token, and it works.
    void checkLoginIntact() {
        bool readable = false;
        const QJsonObject settings = readObject(_place.settingsFile, &readable);
        QVERIFY(readable);
        QCOMPARE(settings.value(settings_keys::loggedInUser).toString().toUtf8(), _loginEntry);
        ApiHarness restarted(_place, QString());
        QCOMPARE(restarted.store->quarantinedPath(), QString());
        AuthCubit auth(*restarted.auth);
        QCOMPARE(auth.kindName(), QStringLiteral("AuthAuthenticated"));
        QCOMPARE(restarted.auth->loggedInUser()->token, _token);
        PlaylistsApi api(*restarted.http);
        PlaylistsRepository playlists(api, *restarted.auth);
        const Result<PlaylistFolder> tree = waitValue(playlists.getRootPlaylistFolder());
        QVERIFY2(tree.isOk(), qPrintable(tree.isOk() ? QString() : tree.error().toString()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_tmp.isValid());
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        _random.seed(seed);

        // The big file, and a seed that serves it as one more song of the test library.
        const QString media = _tmp.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(media));
        {
            QFile big(media + QStringLiteral("/big.wav"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.write(wavHeader(bigFileBytes)) == 44);
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            QRandomGenerator bytes(seed);
            for (qint64 written = 44; written < bigFileBytes; written += chunk.size()) {
                if (bigFileBytes - written < chunk.size())
                    chunk.truncate(bigFileBytes - written);
                bytes.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
                QCOMPARE(big.write(chunk), qint64(chunk.size()));
            }
        }
        QCOMPARE(QFileInfo(media + QStringLiteral("/big.wav")).size(), bigFileBytes);
        _bigHash = sha256Of(media + QStringLiteral("/big.wav"));
        QFile testSeed(ReferenceServer::fixturesDir() + QStringLiteral("/seed_test.json"));
        QVERIFY(testSeed.open(QIODevice::ReadOnly));
        QJsonObject seedJson = QJsonDocument::fromJson(testSeed.readAll()).object();
        QJsonArray songs = seedJson.value(QStringLiteral("songs")).toArray();
        songs.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("song-big")},
                        {QStringLiteral("title"), QStringLiteral("Very Long")},
                        {QStringLiteral("album"), QStringLiteral("album-blue")},
                        {QStringLiteral("files"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), bigFileId},
                                                {QStringLiteral("format"), bigFileFormat},
                                                {QStringLiteral("path"), QStringLiteral("big.wav")}}}}});
        seedJson.insert(QStringLiteral("songs"), songs);
        QFile seedFile(_tmp.filePath(QStringLiteral("seed.json")));
        QVERIFY(seedFile.open(QIODevice::WriteOnly));
        seedFile.write(QJsonDocument(seedJson).toJson());
        seedFile.close();

        ReferenceServer::Options options;
        options.seedFile = seedFile.fileName();
        options.mediaDir = media;
        _server = std::make_unique<ReferenceServer>(options);
        QVERIFY2(_server->start(), qPrintable(_server->errorString()));

        _place.settingsFile = _tmp.filePath(QStringLiteral("config/settings.json"));
        _support = _tmp.filePath(QStringLiteral("support"));
        setAppSupportDirectory(_support + QLatin1Char('/'));
        ApiHarness h(_place, _server->baseUrl());
        QVERIFY(h.login());
        _token = QCoro::waitFor(h.keychain->read(AuthRepository::tokenKey)).value_or(QString());
        QVERIFY(!_token.isEmpty());
        _loginEntry = h.store->getString(settings_keys::loggedInUser).value_or(QString()).toUtf8();
        QVERIFY(!_loginEntry.isEmpty());
    }

    void cleanupTestCase() {
        ApiHarness h(_place, QString());
        QCoro::waitFor(h.auth->logout());
    }

    void cleanup() {
        _server->clearFaults();
        QFile::remove(bigFile().localPath());
    }

    // Killed at a random point inside the body: the transfer stalls there until the kill.
    void killedDuringDownload() {
        for (int round = 0; round < 3; ++round) {
            const qint64 stallAt =
                (qint64(1) << 20) + qint64(_random.bounded(quint32(bigFileBytes - (2 << 20))));
            qInfo("round %d: killed after %lld bytes", round, stallAt);
            _server->injectFault(fault(QStringLiteral("/api/songs/download/") + bigFileId,
                                       {{QStringLiteral("stallAfter"), double(stallAt)}}));
            const QByteArray settingsBefore = fileBytes(_place.settingsFile);
            const auto child = startDownload();
            const QString part = bigFile().localPath() + QStringLiteral(".part");
            QTRY_VERIFY_WITH_TIMEOUT(
                QFileInfo(part).size() == stallAt || child->state() == QProcess::NotRunning, 120000);
            QVERIFY2(child->state() == QProcess::Running, child->readAllStandardOutput().constData());
            QCOMPARE(QFileInfo(part).size(), stallAt);
            // A start while the download is alive leaves its temporary file alone.
            sweep();
            QVERIFY(QFileInfo::exists(part));
            QCOMPARE(child->state(), QProcess::Running);
            killChild(*child);

            QVERIFY(!bigFile().isDownloaded());
            QVERIFY(!QFileInfo::exists(bigFile().localPath()));
            // The dead download's leftover goes at the next start.
            QVERIFY(QFileInfo::exists(part));
            sweep();
            QCOMPARE(QDir(RemoteFile::getDownloadDirectory()).entryList(QDir::Files | QDir::Hidden),
                     QStringList());
            QCOMPARE(fileBytes(_place.settingsFile), settingsBefore);
            checkLoginIntact();
            if (QTest::currentTestFailed())
                return;
            // The restarted program downloads the whole file over the leftover.
            downloadToTheEnd();
            if (QTest::currentTestFailed())
                return;
            QFile::remove(bigFile().localPath());
        }
    }

    // With cut downloads resumed: killed at a random point inside the body, the next start keeps
    // the temporary file and the restarted program asks only for the bytes it lacks, with the first
    // answer's validator; the finished file is the server's, byte for byte. When the server's file
    // changed in between, the server sends it whole and the download starts over.
    void killedThenResumed_data() {
        QTest::addColumn<bool>("fileChanged");
        QTest::newRow("same file: the missing range") << false;
        QTest::newRow("file changed: from the start") << true;
    }

    void killedThenResumed() {
        QFETCH(bool, fileChanged);
        const QString resume = QStringLiteral("resume");
        const QString path = QStringLiteral("/api/songs/download/") + bigFileId;
        const qint64 stallAt = (qint64(1) << 20) + qint64(_random.bounded(quint32(bigFileBytes - (2 << 20))));
        qInfo("killed after %lld bytes", stallAt);
        _server->injectFault(fault(path, {{QStringLiteral("stallAfter"), double(stallAt)}}));
        const auto child = startDownload(resume);
        const QString part = bigFile().localPath() + QStringLiteral(".part");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() == stallAt || child->state() == QProcess::NotRunning,
                                 120000);
        QVERIFY2(child->state() == QProcess::Running, child->readAllStandardOutput().constData());
        killChild(*child);
        QVERIFY(!bigFile().isDownloaded());
        // The next start leaves what a resumable download left.
        sweep(resume);
        QCOMPARE(QFileInfo(part).size(), stallAt);

        _server->clearFaults();
        _server->resetRequestLog();
        const QString served = _tmp.filePath(QStringLiteral("media/big.wav"));
        if (fileChanged) {
            QFile touched(served);
            QVERIFY(touched.open(QIODevice::ReadWrite));
            QVERIFY(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                        QFileDevice::FileModificationTime));
        }
        downloadToTheEnd(resume);
        if (QTest::currentTestFailed())
            return;
        QJsonArray downloads;
        for (const QJsonValue &entry : _server->requestLog())
            if (entry[QStringLiteral("path")].toString() == path)
                downloads.append(entry);
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads[0][QStringLiteral("range")].toString(), QStringLiteral("bytes=%1-").arg(stallAt));
        QCOMPARE(downloads[0][QStringLiteral("status")].toInt(), fileChanged ? 200 : 206);
        QFile::remove(bigFile().localPath());
    }

    // Killed at a random moment of a download at full speed, which may fall before, inside or after
    // the moment the finished file is put in place: it is then there whole, or not at all.
    void killedAtRandomMomentOfDownload() {
        QElapsedTimer clock;
        clock.start();
        downloadToTheEnd();
        const qint64 fullRunMs = std::max<qint64>(clock.elapsed(), 50);
        QFile::remove(bigFile().localPath());
        for (int round = 0; round < 4; ++round) {
            const int killAfterMs = int(_random.bounded(quint32(fullRunMs + fullRunMs / 4)));
            qInfo("round %d: killed after %d ms of a %lld ms run", round, killAfterMs, fullRunMs);
            const auto child = startDownload();
            QVERIFY(child->waitForStarted(30000));
            QThread::msleep(killAfterMs);
            killChild(*child, true);

            if (bigFile().isDownloaded())
                QCOMPARE(sha256Of(bigFile().localPath()), _bigHash);
            else
                QVERIFY(!QFileInfo::exists(bigFile().localPath()));
            checkLoginIntact();
            if (QTest::currentTestFailed())
                return;
            QFile::remove(bigFile().localPath());
            downloadToTheEnd();
            if (QTest::currentTestFailed())
                return;
            QFile::remove(bigFile().localPath());
        }
    }

    // Killed while writing settings again and again: the file is always the content before or after
    // the write that was under way, and the login in it and in the keyring survives.
    void killedDuringSettingsWrites() {
        const QString baseUrl = _server->baseUrl();
        for (int round = 0; round < 8; ++round) {
            bool readable = false;
            const QJsonObject before = readObject(_place.settingsFile, &readable);
            QVERIFY(readable);
            const quint32 seed = _random.generate();
            const int acknowledgedBeforeKill = int(_random.bounded(1, 40));
            const int pauseUs = int(_random.bounded(3000));
            qInfo("round %d: seed %u, killed %d µs after write %d", round, seed, pauseUs,
                  acknowledgedBeforeKill);

            const auto child =
                startChild({QStringLiteral("settings"), _place.settingsFile, QString::number(seed), baseUrl});
            int acknowledged = 0;
            QByteArray output;
            auto readAcks = [&] {
                output += child->readAllStandardOutput();
                for (const QByteArray &line : output.split('\n')) {
                    if (line.startsWith("written "))
                        acknowledged = std::max(acknowledged, line.mid(8).toInt());
                }
            };
            while (acknowledged < acknowledgedBeforeKill) {
                QVERIFY2(child->waitForReadyRead(60000), "the settings writer stopped answering");
                readAcks();
            }
            QThread::usleep(pauseUs);
            killChild(*child);
            readAcks();

            const QJsonObject after = readObject(_place.settingsFile, &readable);
            QVERIFY2(readable, fileBytes(_place.settingsFile).left(200).constData());
            const QJsonObject old = settingsAfter(before, seed, acknowledged, baseUrl);
            const QJsonObject next = settingsAfter(before, seed, acknowledged + 1, baseUrl);
            qInfo("the file holds the content %s the write under way", after == old ? "before" : "after");
            QVERIFY2(
                after == old || after == next,
                qPrintable(QStringLiteral("after write %1 the file holds neither its content nor the next")
                               .arg(acknowledged)));
            // A kill between writing the next file and renaming it over the old one leaves that
            // file beside it until the settings are next opened, which removes it.
            { platform::PreferencesStore nextStart(_place.settingsFile); }
            const QStringList files =
                QDir(QFileInfo(_place.settingsFile).absolutePath()).entryList(QDir::Files | QDir::Hidden);
            QVERIFY2(files == QStringList{QStringLiteral("settings.json")},
                     qPrintable(files.join(QStringLiteral(", "))));
            checkLoginIntact();
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child")) {
        if (args.value(2) == QLatin1String("download"))
            return downloadChild(args.mid(3));
        if (args.value(2) == QLatin1String("settings"))
            return settingsChild(args.mid(3));
        if (args.value(2) == QLatin1String("sweep"))
            return sweepChild(args.mid(3));
        return 2;
    }
    TestKilledMidway test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_killed_midway.moc"
