// The engine when its sound server goes away and comes back. Runs its own PulseAudio server, so
// that killing it leaves the session's server alone.
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/private_sound_server.h"
#include "platform/audio/pulse_output.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using orvelle::platform::AudioEngine;
using orvelle::platform::AudioEngineException;
using orvelle::platform::AudioSource;
using orvelle::platform::PulseOutput;
using orvelle::platform::VoiceHandle;
using orvelle::test::MonitorRecorder;
using orvelle::test::PrivateSoundServer;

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
        QVERIFY_THROWS_EXCEPTION(AudioEngineException, orvelle::test::wait(engine.init()));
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
