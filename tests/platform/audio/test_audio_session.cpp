// The audio session over PulseAudio: the stream role, cork requests from module-role-cork, the
// stream moving between sinks, and the headphone logic on recorded sink descriptions.
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"
#include "platform/audio/sink_ports.h"

#include <pulse/introspect.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using orvelle::platform::AudioEngine;
using orvelle::platform::AudioInterruptionType;
using orvelle::platform::AudioSessionConfiguration;
using orvelle::platform::HeadphoneWatch;
using orvelle::platform::PulseAudioSession;
using orvelle::platform::PulseOutput;
using orvelle::platform::SinkDescription;

// One sink as `pactl list sinks` showed it on real machines: its name and its active port.
struct SinkRecord {
    QByteArray sink;
    // When this is empty, headphoneLogic builds a sink with no port list and no active port, and
    // expects an empty port name back.
    QByteArray port; // empty: the sink has no ports
    quint32 type = PA_DEVICE_PORT_TYPE_UNKNOWN;
    int available = PA_PORT_AVAILABLE_UNKNOWN;
};
// QTest keeps table values in QVariant, so addColumn and QFETCH need this list type known to the
// meta-object system.
Q_DECLARE_METATYPE(QList<SinkRecord>)

namespace {

// Blocks this thread for up to 20 seconds without running its event loop, so queued signals wait
// until a later QTRY or wait call. Only standard output comes back: a program that cannot start or
// prints only an error gives an empty string.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Our stream as the server lists it: "index" and the block of properties.
QPair<QString, QString> ourSinkInput() {
    const QString all = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Splitting at the marker leaves each block starting with its index: "Sink Input #7" and its
    // properties become "7", a line break and the rest, so the first line is the number
    // move-sink-input takes.
    for (const QString &block : all.split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts)) {
        // The closing quote belongs to the match: without it, process 123 would also match the
        // stream of process 1234.
        if (block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid)))
            return {block.section(QLatin1Char('\n'), 0, 0).trimmed(), block};
    }
    // No stream of this process is listed. Callers poll until the first member is no longer empty,
    // because a stream shows up some time after play().
    return {};
}

} // namespace

// Needs a running PulseAudio server with module-role-cork and a sink named orvelle_null, and pactl
// and paplay on the path. One output, session and engine serve all the tests, so a test that
// changes the session's configuration or its connections has to put them back.
class TestAudioSession : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    // Engine and session share one output, as in the program.
    std::shared_ptr<PulseOutput> _output = std::make_shared<PulseOutput>();
    std::unique_ptr<AudioEngine> _engine;
    std::unique_ptr<PulseAudioSession> _session;
    QString _tone;
    // What the output said about its sink. It tells on the PulseAudio thread, where a signal spy
    // would fill its list while this thread reads it: it is queued to this thread instead.
    QList<SinkDescription> _sinksSeen;

private Q_SLOTS:
    void initTestCase() {
        _session = std::make_unique<PulseAudioSession>(_output);
        orvelle::test::wait(_session->configure(AudioSessionConfiguration::music()));
        QVERIFY(orvelle::test::wait(_session->setActive(true)));
        QVERIFY(_session->isActive());
        // Connected before the engine starts, so that sinks reported during init are collected
        // too. The list grows only while this thread handles events, so a test can clear and read
        // it without a lock.
        connect(
            _output.get(), &PulseOutput::sinkObserved, this,
            [this](const SinkDescription &sink) { _sinksSeen.append(sink); }, Qt::QueuedConnection);
        _engine = std::make_unique<AudioEngine>(_output);
        orvelle::test::wait(_engine->init());
        _tone = orvelle::test::makeTone(_dir.path(), QStringLiteral("tone.flac"), 60);
        QVERIFY(!_tone.isEmpty());
    }

    // Runs after each test function and each data row, also when a check failed, so tests can drop
    // the handle play() returns and leave the tone to be ended here.
    void cleanup() { _engine->disposeAllSources(); }

    // The output goes last, and with it its PulseAudio thread, before the session and this object
    // drop what that thread still had queued for them.
    void cleanupTestCase() {
        _engine.reset();
        _session.reset();
        // A shared pointer destroys its object when the last owner lets go, which is why the
        // engine and the session are reset first.
        _output.reset();
    }

    void streamCarriesTheConfiguredRole() {
        _engine->play(orvelle::test::wait(_engine->loadFile(_tone)));
        QTRY_VERIFY(!ourSinkInput().first.isEmpty());
        // Checked once and not polled: the role has to be there as soon as the stream is listed.
        QVERIFY(ourSinkInput().second.contains(QLatin1String("media.role = \"music\"")));

        AudioSessionConfiguration video;
        video.streamRole = QStringLiteral("video");
        // The tone is still playing here, so the new role has to reach a stream that already
        // exists, not just the next one.
        orvelle::test::wait(_session->configure(video));
        QTRY_VERIFY(ourSinkInput().second.contains(QLatin1String("media.role = \"video\"")));
        // Later tests use the same session, and the phone test depends on a music stream.
        orvelle::test::wait(_session->configure(AudioSessionConfiguration::music()));
        QTRY_VERIFY(ourSinkInput().second.contains(QLatin1String("media.role = \"music\"")));
        QCOMPARE(_session->configuration()->streamRole, QStringLiteral("music"));
    }

    // module-role-cork asks our music stream to cork while a phone stream plays, and, once the
    // stream obeyed (pausing corks it), to uncork after the call ended.
    void phoneStreamInterruptsAndEnds() {
        QSignalSpy events(_session.get(), &PulseAudioSession::interruptionEvent);
        const auto voice = _engine->play(orvelle::test::wait(_engine->loadFile(_tone)));
        // The flag goes straight through: true pauses the voice, false lets it play on. The lambda
        // holds the local voice by reference.
        connect(_session.get(), &PulseAudioSession::interruptionEvent, this,
                [&](bool begin) { _engine->setPause(voice, begin); });
        QTRY_VERIFY(!ourSinkInput().first.isEmpty());

        const QString ring = orvelle::test::makeTone(_dir.path(), QStringLiteral("ring.wav"), 1, {}, 880);
        QProcess phone;
        auto env = QProcessEnvironment::systemEnvironment();
        // libpulse reads PULSE_PROP in the child process and puts the role on its stream. Setting
        // it in this process's own environment could change our stream as well.
        env.insert(QStringLiteral("PULSE_PROP"), QStringLiteral("media.role=phone"));
        phone.setProcessEnvironment(env);
        // paplay exits once the file has played. Its stream then goes away, which ends the call
        // and brings the second event.
        phone.start(QStringLiteral("paplay"), {ring});
        QVERIFY(phone.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 1, 10000);
        QCOMPARE(events.at(0).at(0).toBool(), true);
        QCOMPARE(events.at(0).at(1).value<AudioInterruptionType>(), AudioInterruptionType::pause);
        QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 2, 10000);
        QCOMPARE(events.at(1).at(0).toBool(), false);
        QCOMPARE(events.at(1).at(1).value<AudioInterruptionType>(), AudioInterruptionType::pause);
        QTRY_COMPARE_WITH_TIMEOUT(phone.state(), QProcess::NotRunning, 10000);
        // Zero shows that the ring really played, so the events did not come from a phone stream
        // that broke off.
        QCOMPARE(phone.exitCode(), 0);
        // The lambda refers to a local variable, so its connection has to go before this function
        // returns. The sinkObserved connection belongs to the output and stays.
        _session->disconnect(this);
    }

    // The output follows its stream to whichever sink it is moved to.
    void movedStreamReportsItsNewSink() {
        // pactl prints the new module's index, which the unload at the end needs. On failure it
        // prints nothing to standard output.
        const QString module =
            run(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=orvelle_other")})
                .trimmed();
        QVERIFY(!module.isEmpty());
        QList<SinkDescription> &seen = _sinksSeen;
        seen.clear();
        QSignalSpy noisy(_session.get(), &PulseAudioSession::becomingNoisy);
        _engine->play(orvelle::test::wait(_engine->loadFile(_tone)));
        QTRY_VERIFY(!ourSinkInput().first.isEmpty());
        run(QStringLiteral("pactl"),
            {QStringLiteral("move-sink-input"), ourSinkInput().first, QStringLiteral("orvelle_other")});
        // The list was cleared above, so last() needs the guard here. After this it only grows,
        // and the next wait can call last() directly.
        QTRY_VERIFY(!seen.isEmpty() && seen.last().sinkName == QLatin1String("orvelle_other"));
        QVERIFY(!seen.last().headphones);
        QCOMPARE(noisy.size(), 0); // null sinks are no headphones
        run(QStringLiteral("pactl"),
            {QStringLiteral("move-sink-input"), ourSinkInput().first, QStringLiteral("orvelle_null")});
        QTRY_VERIFY(seen.last().sinkName == QLatin1String("orvelle_null"));
        // Unloading removes the sink, so this waits until the stream is seen back on the other
        // one.
        run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    }

    // Each row gives the sinks in the order they are seen and, for each, whether observe() should
    // report a loss of headphones. Both lists must have the same length, because the test reads
    // them with one index.
    void headphoneLogic_data() {
        QTest::addColumn<QList<SinkRecord>>("sinks");
        QTest::addColumn<QList<bool>>("noisy");
        const QByteArray laptop = "alsa_output.pci-0000_00_1f.3.analog-stereo";
        const QByteArray bluez = "bluez_sink.40_ED_98_1B_2C_7E.a2dp_sink";
        const QByteArray hdmi = "alsa_output.pci-0000_01_00.1.hdmi-stereo";
        const SinkRecord headphones{laptop, "analog-output-headphones", PA_DEVICE_PORT_TYPE_HEADPHONES,
                                    PA_PORT_AVAILABLE_YES};
        const SinkRecord speaker{laptop, "analog-output-speaker", PA_DEVICE_PORT_TYPE_SPEAKER,
                                 PA_PORT_AVAILABLE_UNKNOWN};
        // Differs from the first record only in availability: the port stays active but reports
        // that nothing is plugged in.
        const SinkRecord unplugged{laptop, "analog-output-headphones", PA_DEVICE_PORT_TYPE_HEADPHONES,
                                   PA_PORT_AVAILABLE_NO};
        const SinkRecord headset{bluez, "headset-output", PA_DEVICE_PORT_TYPE_HEADSET,
                                 PA_PORT_AVAILABLE_UNKNOWN};
        const SinkRecord bluezHeadphones{bluez, "headphone-output", PA_DEVICE_PORT_TYPE_HEADPHONES,
                                         PA_PORT_AVAILABLE_UNKNOWN};
        const SinkRecord hdmiOut{hdmi, "hdmi-output-0", PA_DEVICE_PORT_TYPE_HDMI, PA_PORT_AVAILABLE_YES};
        // With no type given, only the port's name can tell that these are headphones.
        const SinkRecord untypedHeadphones{laptop, "analog-output-headphones", PA_DEVICE_PORT_TYPE_UNKNOWN,
                                           PA_PORT_AVAILABLE_YES};
        const SinkRecord nullSink{"orvelle_null", "", PA_DEVICE_PORT_TYPE_UNKNOWN, PA_PORT_AVAILABLE_UNKNOWN};

        // The sink stays the same and only its port changes, so comparing sink names would miss
        // this.
        QTest::newRow("jack pulled, port switched") << QList{headphones, speaker} << QList{false, true};
        QTest::newRow("jack reported unplugged") << QList{headphones, unplugged} << QList{false, true};
        QTest::newRow("bluetooth gone, moved to speakers")
            << QList{bluezHeadphones, speaker} << QList{false, true};
        QTest::newRow("headset to hdmi") << QList{headset, hdmiOut} << QList{false, true};
        QTest::newRow("plugged in") << QList{speaker, headphones} << QList{false, false};
        QTest::newRow("headphones to headset")
            << QList{headphones, headset, bluezHeadphones} << QList{false, false, false};
        QTest::newRow("same headphones again") << QList{headphones, headphones} << QList{false, false};
        QTest::newRow("type unknown, name says headphones")
            << QList{untypedHeadphones, speaker} << QList{false, true};
        QTest::newRow("no ports") << QList{nullSink, nullSink} << QList{false, false};
        // Going back to headphones arms the watch again: leaving them for the speaker gives true,
        // returning gives false, and leaving them for HDMI gives true again.
        QTest::newRow("back and forth")
            << QList{headphones, speaker, headphones, hdmiOut} << QList{false, true, false, true};
        QTest::newRow("first seen on speakers") << QList{speaker} << QList{false};
    }

    void headphoneLogic() {
        QFETCH(QList<SinkRecord>, sinks);
        QFETCH(QList<bool>, noisy);
        // One watch lives through the whole row, since each answer depends on what was seen
        // before. A new row starts with no history.
        HeadphoneWatch watch;
        for (qsizetype i = 0; i < sinks.size(); ++i) {
            const SinkRecord &record = sinks[i];
            pa_sink_port_info port{};
            port.name = record.port.constData();
            port.description = "Port";
            port.type = record.type;
            port.available = record.available;
            // PulseAudio ends its port array with a null entry and also gives the count in
            // n_ports, so both are filled in.
            pa_sink_port_info *ports[] = {&port, nullptr};
            // Zeroed first, so that fields not set below are null or 0 and not leftover memory.
            // The names point into the record, which outlives the call to describeSink.
            pa_sink_info info{};
            info.name = record.sink.constData();
            info.n_ports = record.port.isEmpty() ? 0 : 1;
            info.ports = record.port.isEmpty() ? nullptr : ports;
            info.active_port = record.port.isEmpty() ? nullptr : &port;
            const SinkDescription sink = orvelle::platform::describeSink(info);
            QCOMPARE(sink.sinkName, QString::fromUtf8(record.sink));
            QCOMPARE(sink.portName, QString::fromUtf8(record.port));
            QVERIFY2(watch.observe(sink) == noisy[i], qPrintable(QStringLiteral("observation %1").arg(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestAudioSession)
#include "test_audio_session.moc"
