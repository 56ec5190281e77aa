// The engine when its sound server goes away and comes back. Runs its own PulseAudio server, so
// that killing it leaves the session's server alone.
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using orvelle::platform::AudioEngine;
using orvelle::platform::AudioEngineError;
using orvelle::platform::AudioSource;
using orvelle::platform::PulseOutput;
using orvelle::platform::VoiceHandle;
using orvelle::test::MonitorRecorder;

namespace {

// A PulseAudio server of our own with one null sink, startable at a chosen default rate.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString &dir)
        : _dir(dir)
        , _socket(QDir(dir).filePath(QStringLiteral("native"))) {}

    ~PrivateSoundServer() { stop(); }

    [[nodiscard]] QString address() const { return QStringLiteral("unix:") + _socket; }

    bool start(int rate) {
        QDir(_dir).mkpath(QStringLiteral("run"));
        if (!write(QStringLiteral("server.pa"),
                   "load-module module-native-protocol-unix socket=" + _socket.toUtf8() +
                       " auth-anonymous=1\n"
                       "load-module module-null-sink sink_name=private_null\n"
                       "set-default-sink private_null\n") ||
            !write(QStringLiteral("daemon.conf"), "default-sample-rate = " + QByteArray::number(rate) + "\n"))
            return false;
        QFile::remove(_socket); // a killed server leaves its socket behind
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_CONFIG"), QDir(_dir).filePath(QStringLiteral("daemon.conf")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(_dir).filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), _dir);
        // Off the session bus: the session's own server already holds PulseAudio's bus name.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("-F"), QDir(_dir).filePath(QStringLiteral("server.pa")),
                        QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=false"),
                        QStringLiteral("--log-level=error")});
        if (!_process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([this] { return pactl({QStringLiteral("info")}).contains("private_null"); },
                               15000);
    }

    void stop() {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.kill();
        _process.waitForFinished(10000);
    }

    // What `pactl` prints for the arguments against this server; empty when it failed.
    [[nodiscard]] QByteArray pactl(const QStringList &args) const {
        QProcess process;
        process.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + args);
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput();
    }

private:
    bool write(const QString &name, const QByteArray &text) const {
        QFile file(QDir(_dir).filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    QString _dir;
    QString _socket;
    QProcess _process;
};

} // namespace

class TestAudioReconnect : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    std::unique_ptr<PrivateSoundServer> _server;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QDir(_dir.path()).mkpath(QStringLiteral("server"));
        _server = std::make_unique<PrivateSoundServer>(_dir.filePath(QStringLiteral("server")));
        // Every connection this process makes goes to the private server.
        qputenv("PULSE_SERVER", _server->address().toUtf8());
    }

    void cleanupTestCase() { _server.reset(); }

    // No server: init fails with a reason and can be tried again once there is one.
    void initWaitsForAServer() {
        AudioEngine engine(std::make_shared<PulseOutput>());
        QVERIFY_THROWS_EXCEPTION(AudioEngineError, orvelle::test::wait(engine.init()));
        QVERIFY(!engine.isInitialized());

        QVERIFY(_server->start(44100));
        orvelle::test::wait(engine.init());
        QVERIFY(engine.isInitialized());
        QCOMPARE(engine.sampleRate(), 44100);
        _server->stop();
    }

    // A voice outlives a server crash and sounds again, at the rate it was decoded for, once a
    // server is back, even one whose own rate differs.
    void voiceSurvivesARestartedServer() {
        QVERIFY(_server->start(44100));
        AudioEngine engine(std::make_shared<PulseOutput>());
        orvelle::test::wait(engine.init());
        QCOMPARE(engine.sampleRate(), 44100);

        const QString path = orvelle::test::makeTone(_dir.path(), QStringLiteral("long.flac"), 60);
        QVERIFY(!path.isEmpty());
        const AudioSource source = orvelle::test::wait(engine.loadFile(path));
        const VoiceHandle voice = engine.play(source);
        QTRY_VERIFY_WITH_TIMEOUT(engine.position(voice) > 1s, 10000);
        {
            MonitorRecorder recorder;
            QVERIFY(recorder.start(QStringLiteral("private_null.monitor"), _server->address()));
            QVERIFY(recorder.levelOver(0.5) > orvelle::test::audibleLevel);
        }

        _server->stop();
        QTest::qWait(1500);
        QVERIFY(engine.isValidVoiceHandle(voice));
        const auto stalled = engine.position(voice);

        QVERIFY(_server->start(48000));
        QTRY_VERIFY_WITH_TIMEOUT(engine.position(voice) > stalled + 1s, 15000);
        QVERIFY(engine.isValidVoiceHandle(voice));
        MonitorRecorder recorder;
        QVERIFY(recorder.start(QStringLiteral("private_null.monitor"), _server->address()));
        QVERIFY(recorder.levelOver(0.5) > orvelle::test::audibleLevel);

        // The new stream keeps the first rate and lets the server resample.
        const QByteArray inputs = _server->pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
        QVERIFY2(inputs.contains("44100Hz"), inputs.constData());
        QCOMPARE(engine.sampleRate(), 44100);

        engine.stop(voice);
        engine.deinit();
    }
};

QTEST_GUILESS_MAIN(TestAudioReconnect)
#include "test_audio_reconnect.moc"
