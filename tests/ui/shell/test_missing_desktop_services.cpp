// The program on a desktop without a session bus and without a reachable sound server: the
// interface comes up all the same, the log says once what is missing, a song started without sound
// says so in a snack bar, and once a sound server is there the next start is heard on it.
#include "platform/audio/audio_test_support.h"
#include "platform/audio/private_sound_server.h"
#include "support/ui_app.h"

#include "app/messages/messenger.h"
#include "app/service/music/music_player_cubit.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/pulse_output.h"
#include "platform/media_session/media_session_service.h"

#include <QGuiApplication>
#include <QMutex>
#include <QTemporaryDir>

#include <algorithm>

using namespace orvelle;
using orvelle::test::MonitorRecorder;
using orvelle::test::PrivateSoundServer;
using orvelle::test::UiApp;

namespace {

// Warnings as "<category>: <text>", to count what start-up said. Any thread may log.
QMutex warningsMutex;
QStringList &warnings() {
    static QStringList seen;
    return seen;
}
QtMessageHandler previousHandler = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg) {
        const QMutexLocker lock(&warningsMutex);
        warnings().append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") +
                          message);
    }
    previousHandler(type, context, message);
}

void clearWarnings() {
    const QMutexLocker lock(&warningsMutex);
    warnings().clear();
}

qsizetype countWarnings(const char *category, const QString &text) {
    const QMutexLocker lock(&warningsMutex);
    const QString prefix = QString::fromUtf8(category) + QStringLiteral(": ");
    return std::count_if(warnings().cbegin(), warnings().cend(),
                         [&](const QString &w) { return w.startsWith(prefix) && w.contains(text); });
}

// A song whose file is a tone placed where downloads go (the support folder exists once the
// program started).
Song toneSong(const QString &id, const QString &tone) {
    Song song;
    song.id = id;
    song.title = QStringLiteral("Tone ") + id;
    song.artist = QStringLiteral("Nobody");
    song.album = QStringLiteral("Tones");
    song.albumId = QStringLiteral("album-") + id;
    const RemoteFile file{QStringLiteral("file-") + id, QStringLiteral("flac")};
    song.songFiles = {file};
    QDir().mkpath(RemoteFile::getDownloadDirectory());
    QFile::remove(file.localPath());
    QFile::copy(tone, file.localPath());
    return song;
}

const QString soundServerText =
    QStringLiteral("Cannot play: the sound server (PulseAudio) cannot be reached");

} // namespace

class TestMissingDesktopServices : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QByteArray _sessionSoundServer;
    std::unique_ptr<PrivateSoundServer> _server;
    std::unique_ptr<UiApp> _ui;
    QString _tone;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        previousHandler = qInstallMessageHandler(recordWarning);
        _tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 30);
        QVERIFY(!_tone.isEmpty());
        QDir(_dir.path()).mkpath(QStringLiteral("server"));
        _server = std::make_unique<PrivateSoundServer>(_dir.filePath(QStringLiteral("server")));
        // Nothing listens there until the test starts the private server.
        _sessionSoundServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", _server->address().toUtf8());
    }

    void cleanupTestCase() {
        _ui.reset();
        _server.reset();
        qInstallMessageHandler(previousHandler);
    }

    void startsWithoutBusAndSoundServer() {
        clearWarnings();
        _ui = std::make_unique<UiApp>(_dir.filePath(QStringLiteral("silent")));
        QVERIFY(_ui->start());
        QTRY_VERIFY(_ui->item(QStringLiteral("eulaScreen")));
        QVERIFY(!_ui->app().mediaSession().isReady());
        QVERIFY(!_ui->app().audioEngine().isInitialized());
        QCOMPARE(countWarnings("orvelle.media_session", QStringLiteral("without OS media controls")), 1);
        QCOMPARE(countWarnings("orvelle.audio", QStringLiteral("without sound")), 1);
        QCOMPARE(countWarnings("orvelle.audio", QStringLiteral("sound server")), 1);
    }

    // Each start tries the sound server again; while there is none, a snack bar says so and the
    // player does not claim to play.
    void songStartWithoutSoundServerShowsSnackBar() {
        QVERIFY(_ui);
        MusicPlayerCubit &player = _ui->app().musicPlayerCubit();
        const Song song = toneSong(QStringLiteral("a"), _tone);
        QSignalSpy shown(&_ui->app().messenger(), &Messenger::snackBarRequested);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            player.requestPlaySong(song, song.songFiles.first().id);
            QTRY_COMPARE(shown.count(), attempt);
            QCOMPARE(shown.last().at(0).toString(), soundServerText);
            QTRY_VERIFY(_ui->item(QStringLiteral("snackBar")));
            QCOMPARE(_ui->property(QStringLiteral("snackBarText"), "text").toString(), soundServerText);
        }
        QTest::qWait(300);
        QCOMPARE(shown.count(), 2);
        QVERIFY(!player.isPlaying());
        QVERIFY(!player.hasSong());
        QVERIFY(!_ui->app().audioEngine().isInitialized());
        // Start-up's notice stays the only one of its kind.
        QCOMPARE(countWarnings("orvelle.audio", QStringLiteral("without sound")), 1);
        _ui->screenshot(QStringLiteral("no-sound-server.png"));
    }

    void soundServerStartedLaterIsHeard() {
        QVERIFY(_ui);
        QVERIFY(_server->start(44100));
        MonitorRecorder recorder;
        QVERIFY(recorder.start(QStringLiteral("private_null.monitor"), _server->address()));
        QVERIFY(recorder.levelOver(0.3) < orvelle::test::silentLevel);

        MusicPlayerCubit &player = _ui->app().musicPlayerCubit();
        const Song song = toneSong(QStringLiteral("b"), _tone);
        player.requestPlaySong(song, song.songFiles.first().id);
        QTRY_VERIFY(player.isPlaying());
        QCOMPARE(player.mediaId(), song.id);
        QVERIFY(_ui->app().audioEngine().isInitialized());
        QVERIFY(recorder.levelOver(0.5) > orvelle::test::audibleLevel);

        player.requestTogglePlayPause();
        QTRY_VERIFY(!player.isPlaying());
        const std::shared_ptr<platform::PulseOutput> output = _ui->services().get<platform::PulseOutput>();
        QVERIFY(output && output->isOpen());
        _ui.reset();
        _server->stop();
        // The program's sound-server connection notices the loss.
        QTRY_VERIFY(!output->isOpen());
    }

    // With a sound server but no session bus: sound, no media controls, one notice.
    void startsWithoutBusAlone() {
        qputenv("PULSE_SERVER", _sessionSoundServer);
        clearWarnings();
        UiApp ui(_dir.filePath(QStringLiteral("sound")));
        QVERIFY(ui.start());
        QTRY_VERIFY(ui.item(QStringLiteral("eulaScreen")));
        QVERIFY(ui.app().audioEngine().isInitialized());
        QVERIFY(!ui.app().mediaSession().isReady());
        QCOMPARE(countWarnings("orvelle.media_session", QStringLiteral("without OS media controls")), 1);
        QCOMPARE(countWarnings("orvelle.audio", QString()), 0);
    }
};

int main(int argc, char *argv[]) {
    // The session bus address is read once per process, at its first use: it points nowhere from
    // the start.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvelle-test-bus");
    QGuiApplication app(argc, argv);
    TestMissingDesktopServices test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_missing_desktop_services.moc"
