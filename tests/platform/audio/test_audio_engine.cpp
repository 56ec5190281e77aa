// The audio engine against the test session's PulseAudio null sink: what it decodes, what reaches
// the sink, and how voices behave.
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using orvelle::platform::AudioDecoder;
using orvelle::platform::AudioEngine;
using orvelle::platform::AudioEngineException;
using orvelle::platform::AudioSource;
using orvelle::platform::VoiceHandle;
using orvelle::test::MonitorRecorder;

// Drives one shared engine through real playback. Most tests make a tone with ffmpeg, load it,
// play it, poll the voice's position and, where the sound itself matters, measure what a
// MonitorRecorder takes from the null sink. The waits have to spin the event loop, because the
// recorder gathers its data in a readyRead handler. The engine and the two common tones come from
// initTestCase and outlive each test, while cleanup drops sources and restores the volume, so a
// test may return early from a failed check without stopping its voices.
class TestAudioEngine : public QObject {
    Q_OBJECT

private:
    // Declared before the engine, so it is destroyed after it. Tests share this directory and
    // reuse some names, such as whole.wav, which each test writes anew.
    QTemporaryDir _dir;
    // Created in initTestCase rather than per test, so its volume and voices carry over unless
    // cleanup resets them.
    std::unique_ptr<AudioEngine> _engine;
    // The longest seek in these tests goes to 29 s, which still lands inside this tone.
    QString _long;  // 30 s tone, FLAC
    QString _short; // 1 s tone, WAV

    // Blocks until loading ends and lets the loader's exception through, which the tests of
    // refused files rely on.
    AudioSource load(const QString &path) { return orvelle::test::wait(_engine->loadFile(path)); }

    // Frames [from, to) of `source` (to -1: its end), encoded as the name's extension and `codec` say.
    QString cutTone(const QString &source, const QString &name, int from, int to,
                    const QStringList &codec = {}) {
        const QString path = _dir.filePath(name);
        // atrim's end_sample names the first sample dropped, so cutting [0, n) and then [n, end)
        // neither repeats nor loses a frame.
        QString trim = QStringLiteral("atrim=start_sample=%1").arg(from);
        if (to >= 0)
            trim += QStringLiteral(":end_sample=%1").arg(to);
        // The -y matters: first.flac and second.flac are written by more than one test, and ffmpeg
        // would not overwrite them unasked.
        QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"),        QStringLiteral("-y"),
                         QStringLiteral("-i"),           source,
                         QStringLiteral("-af"),          trim};
        QProcess ffmpeg;
        // ffmpeg applies options to the output named after them, so the codec arguments must come
        // before the path.
        ffmpeg.start(QStringLiteral("ffmpeg"), args + codec + QStringList{path});
        // A program that never started, ran past 60 s or reported an error gives an empty path,
        // which callers must check before loading.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _engine = std::make_unique<AudioEngine>(std::make_shared<orvelle::platform::PulseOutput>());
        orvelle::test::wait(_engine->init());
        QVERIFY(_engine->isInitialized());
        // Only a plausibility bound. The tests that count frames demand the recorder's exact rate
        // themselves.
        QVERIFY(_engine->sampleRate() >= 8000);
        _long = orvelle::test::makeTone(_dir.path(), QStringLiteral("long.flac"), 30);
        _short = orvelle::test::makeTone(_dir.path(), QStringLiteral("short.wav"), 1);
        QVERIFY(!_long.isEmpty() && !_short.isEmpty());
    }

    // Runs after each test function and each data row, even when a check failed.
    void cleanup() {
        _engine->disposeAllSources();
        // The fade test ends at volume 0.1. Left there, the tone's level of about 0.088 would fall
        // to about 0.009, below audibleLevel, and later tests would hear too little.
        _engine->setGlobalVolume(1.0);
    }

    void decodesEveryFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<int>("channels");
        QTest::newRow("wav") << "tone.wav" << QStringList{} << 2;
        QTest::newRow("flac") << "tone.flac" << QStringList{} << 2;
        QTest::newRow("mp3") << "tone.mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} << 2;
        QTest::newRow("m4a aac") << "tone.m4a" << QStringList{"-c:a", "aac", "-b:a", "128k"} << 2;
        QTest::newRow("ogg vorbis") << "tone.ogg" << QStringList{"-c:a", "libvorbis"} << 2;
        QTest::newRow("opus") << "tone.opus" << QStringList{"-c:a", "libopus"} << 2;
        // The decoder still fills two channels for this row, as the reading loop counts two
        // samples a frame whatever the file holds.
        QTest::newRow("mono mp3") << "mono.mp3" << QStringList{"-c:a", "libmp3lame"} << 1;
    }

    // Every format decodes completely to the output rate, with the file's length.
    void decodesEveryFormat() {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        QFETCH(int, channels);
        // The frequency is spelled out only to reach the channel count behind it.
        const QString path = orvelle::test::makeTone(_dir.path(), name, 4, codec, 440, channels);
        QVERIFY(!path.isEmpty());

        const AudioSource source = load(path);
        QVERIFY(source.isValid());
        QVERIFY(source.duration().has_value());
        // The count is in microseconds: 4 s may be off by less than 100 ms, which leaves room for
        // the padding of lossy formats.
        QVERIFY2(qAbs(source.duration()->count() - 4'000'000) < 100'000,
                 qPrintable(QString::number(source.duration()->count())));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 48 kHz differs from the 44.1 kHz at which the tone is generated, so the rows stored at
        // that rate must be resampled. Passing the frames through unchanged would give 176,400
        // instead of 192,000, far outside the 4,800 allowed below.
        AudioDecoder decoder(std::make_shared<QByteArray>(file.readAll()), 48000);
        std::vector<float> buffer(4096 * 2);
        std::int64_t frames = 0;
        double peak = 0;
        // read answers frames, not samples, and zero or less ends the loop. The buffer therefore
        // holds 4096 * 2 floats, and the peak runs over n * 2.
        for (int n; (n = decoder.read(buffer.data(), 4096)) > 0;) {
            frames += n;
            for (int i = 0; i < n * 2; ++i)
                peak = std::max(peak, double(std::abs(buffer[i])));
        }
        QVERIFY2(qAbs(frames - 4 * 48000) < 48000 / 10, qPrintable(QString::number(frames)));
        // The tone's amplitude is about 1/8. The band rejects silence and wrongly scaled samples,
        // yet leaves room for what lossy coding and resampling change.
        QVERIFY2(peak > 0.05 && peak < 0.5, qPrintable(QString::number(peak)));
        // The position counts frames at the output rate, so it must equal the sum of what read
        // returned.
        QCOMPARE(decoder.position(), frames);
    }

    void decoderSeeksToTheFrameAskedFor_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("flac") << "seek.flac" << QStringList{};
        QTest::newRow("mp3") << "seek.mp3" << QStringList{"-c:a", "libmp3lame"};
        QTest::newRow("m4a") << "seek.m4a" << QStringList{"-c:a", "aac"};
        QTest::newRow("ogg") << "seek.ogg" << QStringList{"-c:a", "libvorbis"};
    }

    void decoderSeeksToTheFrameAskedFor() {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        const QString path = orvelle::test::makeTone(_dir.path(), name, 6, codec);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        AudioDecoder decoder(std::make_shared<QByteArray>(file.readAll()), 44100);
        decoder.seek(3 * 44100);
        // Exact at once, before anything is read, also for formats whose packets do not begin at
        // that frame.
        QCOMPARE(decoder.position(), 3 * 44100);
        std::vector<float> buffer(1024 * 2);
        QCOMPARE(decoder.read(buffer.data(), 1024), 1024);
        // Expected near 133,324, that is 132,300 plus the 1,024 frames just read.
        QVERIFY(qAbs(decoder.position() - (3 * 44100 + 1024)) < 2048);
        // Starts at the block already read, so the total covers everything from the seek target to
        // the end.
        std::int64_t rest = 1024;
        for (int n; (n = decoder.read(buffer.data(), 1024)) > 0;)
            rest += n;
        // Three of the six seconds should remain, 132,300 frames give or take a tenth of a second.
        // A seek that moved only the position and not the decoding would leave about 264,600.
        QVERIFY2(qAbs(rest - 3 * 44100) < 4410, qPrintable(QString::number(rest)));
    }

    void loadRefusesWhatIsNotSound_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        // No file is written for this row, whereas the next one writes a file of zero bytes.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("text") << QByteArray("this is not a song, just words\n").repeated(50) << true;
        // The explicit length keeps the zero bytes; without it the array would end after the first
        // four characters.
        QTest::newRow("truncated header") << QByteArray("fLaC\0\0\0\x22", 8) << true;
    }

    void loadRefusesWhatIsNotSound() {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        // The row's tag keeps the names apart, so the missing row cannot find a file left by
        // another.
        const QString path = _dir.filePath(QStringLiteral("bad-%1").arg(QTest::currentDataTag()));
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY_THROWS_EXCEPTION(AudioEngineException, load(path));
    }

    // Sound reaches the sink while playing, none while paused, and the position follows.
    void playsPausesAndResumesAudibly() {
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const AudioSource source = load(_long);
        const VoiceHandle voice = _engine->play(source);
        QVERIFY(_engine->isValidVoiceHandle(voice));
        // Polls with the event loop running, so the recorder keeps collecting meanwhile.
        QTRY_VERIFY(_engine->position(voice) > 300ms);
        QVERIFY2(monitor.levelOver(0.5) > orvelle::test::audibleLevel,
                 qPrintable(QString::number(monitor.level())));

        _engine->setPause(voice, true);
        QVERIFY(_engine->getPause(voice));
        QTest::qWait(300); // what the server still held plays out
        const auto paused = _engine->position(voice);
        QVERIFY2(monitor.levelOver(0.5) < orvelle::test::silentLevel,
                 qPrintable(QString::number(monitor.level())));
        // Half a second was recorded since the position was read, so equality shows that it stands
        // still during the pause.
        QCOMPARE(_engine->position(voice), paused);
        QVERIFY(_engine->isValidVoiceHandle(voice));

        _engine->setPause(voice, false);
        QTRY_VERIFY(_engine->position(voice) > paused + 200ms);
        QVERIFY(monitor.levelOver(0.5) > orvelle::test::audibleLevel);

        _engine->stop(voice);
        QVERIFY(!_engine->isValidVoiceHandle(voice));
        // A stopped voice answers 0, unlike one that ran out, whose last position stays readable.
        QCOMPARE(_engine->position(voice), 0us);
        // Lets sound already on its way to the recorder pass before silence is measured.
        QTest::qWait(200);
        QVERIFY(monitor.levelOver(0.3) < orvelle::test::silentLevel);
    }

    void seekJumpsAtOnce() {
        const AudioSource source = load(_long);
        const VoiceHandle voice = _engine->play(source);
        QTRY_VERIFY(_engine->position(voice) > 100ms);
        _engine->seek(voice, 20s);
        QVERIFY(_engine->position(voice) >= 20s);
        QTRY_VERIFY(_engine->position(voice) > 20s + 200ms);
        _engine->seek(voice, 2s);
        // The position was beyond 20 s a moment ago, so the upper bound shows that the backward
        // jump took effect at once.
        QVERIFY(_engine->position(voice) < 3s);
        QTRY_VERIFY(_engine->position(voice) > 2s + 100ms);

        _engine->setPause(voice, true);
        _engine->seek(voice, 10s);
        // Nothing advances while paused, so the target can be compared exactly.
        QCOMPARE(_engine->position(voice), 10s);
        _engine->setPause(voice, false);
        QTRY_VERIFY(_engine->position(voice) > 10s + 100ms);
        QVERIFY(_engine->position(voice) < 15s);
    }

    // Jumps in quick succession, each landing while the previous one's sound is still being
    // handed over: the voice sounds on from the last one every time (a lost wake-up once left the
    // stream silent and the position standing at the target).
    void quickSeeksKeepSounding() {
        const AudioSource source = load(_long);
        const VoiceHandle voice = _engine->play(source);
        QTRY_VERIFY(_engine->position(voice) > 100ms);
        for (int round = 0; round < 30; ++round) {
            // Targets run from 5 s to 24 s and then start over at round 20. With the 5 s added for
            // the first jump they reach at most 29 s, short of the tone's end.
            const auto target = std::chrono::seconds(5 + round % 20);
            _engine->seek(voice, target + 5s);
            // Waits 0, 1 or 2 ms in turn, so the second jump meets the first at different stages
            // of its hand-over.
            QTest::qWait(round % 3);
            _engine->seek(voice, target);
            QTRY_VERIFY2_WITH_TIMEOUT(_engine->position(voice) > target + 100ms,
                                      qPrintable(QStringLiteral("round %1").arg(round)), 3000);
        }
    }

    // One tone cut at an odd frame into two files, the second played after the first: the sink
    // hears one unbroken tone, with no silence and no step at the join larger than the tone's own.
    void followerStartsOnTheFrameAfterItsLead() {
        // The join is located by counting frames, which works only if engine and recorder run at
        // the same rate.
        QCOMPARE(_engine->sampleRate(), MonitorRecorder::rate);
        const QString whole = orvelle::test::makeTone(_dir.path(), QStringLiteral("whole.wav"), 3);
        QVERIFY(!whole.isEmpty());
        // Frame 66,287 is about 661.4 periods of 440 Hz into the tone, well away from a zero
        // crossing. Dropping to silence there would make a step of some 3,000, against about 257
        // for the tone's steepest own step.
        constexpr int cut = 66'150 + 137;
        // FLAC is lossless, so neither file adds an error of its own at the cut.
        const QString first = cutTone(whole, QStringLiteral("first.flac"), 0, cut);
        const QString second = cutTone(whole, QStringLiteral("second.flac"), cut, -1);
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        QTest::qWait(200); // the recorder is listening before the tone starts
        const VoiceHandle lead = _engine->play(load(first));
        // The lead lasts 1.5 s, so its follower is queued while it still plays.
        const VoiceHandle follower = _engine->playAfter(lead, load(second));
        QVERIFY(_engine->isValidVoiceHandle(follower));
        QCOMPARE(_engine->position(follower), 0us);
        QTRY_VERIFY_WITH_TIMEOUT(!_engine->isValidVoiceHandle(lead), 10000);
        // The follower must already be valid when the lead is gone; there is no moment at which
        // neither voice exists.
        QVERIFY(_engine->isValidVoiceHandle(follower));
        QTRY_VERIFY(_engine->position(follower) > 200ms);
        QTRY_VERIFY_WITH_TIMEOUT(!_engine->isValidVoiceHandle(follower), 10000);
        // Lets the end of the tone reach the recorder before the recording is measured.
        QTest::qWait(300);

        const auto figures = orvelle::test::measureJoin(monitor.recorded(), cut, MonitorRecorder::rate);
        // Needed first: a recording without sound leaves all figures at zero, which would pass
        // both checks below.
        QVERIFY(figures.sounded);
        QCOMPARE(figures.longestSilence, 0);
        // The 2 allows for rounding of the two samples that make up a step.
        QVERIFY2(figures.largestStepAtJoin <= figures.largestStepElsewhere + 2,
                 qPrintable(QStringLiteral("step at the join %1, elsewhere %2")
                                .arg(figures.largestStepAtJoin)
                                .arg(figures.largestStepElsewhere)));
    }

    // The same, held against the two files as FFmpeg's own program decodes them, put end to end:
    // the sink hears exactly that, so whatever step a lossy file has at its cut edge, the player
    // adds none (no silence, no frame lost or doubled, no fade). The lead outlasts what the engine
    // writes ahead (3 s), so the follower is taken up by the mixer at the lead's last frame, as
    // after a song of ordinary length; a shorter lead is written whole before its follower comes.
    void followerSoundsAsItsFilesDecodedEndToEnd_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("flac") << "flac" << QStringList{};
        QTest::newRow("mp3") << "mp3" << QStringList{"-c:a", "libmp3lame", "-b:a", "192k"};
    }

    void followerSoundsAsItsFilesDecodedEndToEnd() {
        QFETCH(QString, extension);
        QFETCH(QStringList, codec);
        QCOMPARE(_engine->sampleRate(), MonitorRecorder::rate);
        const QString whole = orvelle::test::makeTone(_dir.path(), QStringLiteral("whole.wav"), 4.5);
        QVERIFY(!whole.isEmpty());
        // Frame 154,487, or about 3.503 s: past the 3 s written ahead, and again not at a whole
        // period.
        constexpr int cut = 154'350 + 137;
        const QString first = cutTone(whole, QStringLiteral("first.") + extension, 0, cut, codec);
        const QString second = cutTone(whole, QStringLiteral("second.") + extension, cut, -1, codec);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        orvelle::test::Stereo16 reference = orvelle::test::decodeAs16(first, MonitorRecorder::rate);
        const orvelle::test::Stereo16 rest = orvelle::test::decodeAs16(second, MonitorRecorder::rate);
        // The join is looked up at frame `cut`, so the decoded first file must have exactly that
        // many frames. For MP3 this holds only when the encoder's delay and padding are removed.
        QCOMPARE(qsizetype(reference.size()), qsizetype(cut) * 2);
        reference.insert(reference.end(), rest.begin(), rest.end());
        QCOMPARE(qsizetype(reference.size()), qsizetype(MonitorRecorder::rate) * 9); // 4.5 s, both channels

        // The measure itself tells a millisecond of silence at the join.
        orvelle::test::Stereo16 withPause = reference;
        // 2 * 44,100 / 1000 is 88 samples, or 44 frames. The count must stay even, or left and
        // right would swap after the gap.
        withPause.insert(withPause.begin() + cut * 2, 2 * MonitorRecorder::rate / 1000, 0);
        // Adds 2,048 silent frames. The comparison needs 1,024 of them after the reference's end,
        // or it gives up and reports no difference at all.
        withPause.resize(withPause.size() + 4096, 0);
        const auto paused =
            orvelle::test::compareWithReference(withPause, reference, cut, MonitorRecorder::rate);
        // The comparison aligns on the reference's end, so the part before the join is 44 frames
        // off, nearly half a period, and differs by thousands. A real recording may differ by only
        // 1.
        QVERIFY(paused.largestDifferenceAtJoin > 100);

        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        // Waiting for captured data rather than for time proves that the recorder is running
        // before the lead starts.
        QVERIFY(monitor.recordFor(0.2)); // the recorder hears the silence before the tone
        const VoiceHandle lead = _engine->play(load(first));
        const VoiceHandle follower = _engine->playAfter(lead, load(second));
        QTRY_VERIFY_WITH_TIMEOUT(!_engine->isValidVoiceHandle(lead), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!_engine->isValidVoiceHandle(follower), 15000);
        // Besides the tone's tail this captures the silence after it, which the comparison needs
        // to place the reference.
        QVERIFY(monitor.recordFor(0.3));

        const auto figures = orvelle::test::compareWithReference(
            orvelle::test::toStereo16(monitor.recorded()), reference, cut, MonitorRecorder::rate);
        // A recording that could not be placed leaves the differences at zero, so the later checks
        // mean something only after this one.
        QVERIFY(figures.aligned);
        // The sound server's monitor misses a stream's first ~20 ms, not the join 3.5 s on.
        QVERIFY2(figures.unheardAtStart < MonitorRecorder::rate / 20,
                 qPrintable(QStringLiteral("%1 frames unheard").arg(figures.unheardAtStart)));
        // Covers both channels of each frame heard, the join and the silence after the end
        // included.
        QVERIFY2(figures.largestDifference <= orvelle::test::sinkRounding,
                 qPrintable(QStringLiteral("differs by %1 at frame %2 (join %3)")
                                .arg(figures.largestDifference)
                                .arg(figures.worstFrame)
                                .arg(cut)));
    }

    // A follower whose lead is stopped, or already over, starts at once.
    void followerOfAStoppedOrEndedLeadStartsAtOnce() {
        const AudioSource source = load(_long);
        VoiceHandle lead = _engine->play(source);
        QTRY_VERIFY(_engine->position(lead) > 100ms);
        VoiceHandle follower = _engine->playAfter(lead, source);
        QTest::qWait(200);
        // The lead has played on for 200 ms, yet the follower stands at its beginning.
        QCOMPARE(_engine->position(follower), 0us);
        _engine->stop(lead);
        QTRY_VERIFY(_engine->position(follower) > 200ms);
        _engine->stop(follower);

        follower = _engine->playAfter(lead, source); // lead gone: an ordinary voice
        QTRY_VERIFY(_engine->position(follower) > 200ms);
        _engine->stop(follower);

        // Stopped while it waits: it never sounds, and the lead plays on.
        lead = _engine->play(source);
        follower = _engine->playAfter(lead, source);
        _engine->stop(follower);
        QVERIFY(!_engine->isValidVoiceHandle(follower));
        QTRY_VERIFY(_engine->position(lead) > 300ms);
        // Only the lead counts. A stopped follower still queued behind it would make this 2.
        QCOMPARE(_engine->activeVoiceCount(), 1);
    }

    // The end of the sound only makes the handle invalid; its last position stays readable.
    void voiceThatRunsOutBecomesInvalid() {
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const AudioSource source = load(_short);
        const VoiceHandle voice = _engine->play(source);
        QTRY_VERIFY_WITH_TIMEOUT(!_engine->isValidVoiceHandle(voice), 10000);
        // The handle is already invalid here; the position must still be near the sound's full
        // second.
        QVERIFY(_engine->position(voice) > 900ms);
        QVERIFY(_engine->position(voice) < 1100ms);
        _engine->seek(voice, 100ms); // ignored
        QVERIFY(!_engine->isValidVoiceHandle(voice));
        QTest::qWait(600);
        QVERIFY(monitor.levelOver(0.3) < orvelle::test::silentLevel);
    }

    void fileDeletedAfterLoadingStillPlays() {
        // Works on a copy, because other tests still need the long tone.
        const QString copy = _dir.filePath(QStringLiteral("doomed.flac"));
        QVERIFY(QFile::copy(_long, copy));
        const AudioSource source = load(copy);
        QVERIFY(QFile::remove(copy));
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const VoiceHandle voice = _engine->play(source);
        QTRY_VERIFY(_engine->position(voice) > 300ms);
        QVERIFY(monitor.levelOver(0.5) > orvelle::test::audibleLevel);
        // Far beyond what has played so far, so the sound must come from data kept since loading,
        // not from the file.
        _engine->seek(voice, 25s);
        QTRY_VERIFY(_engine->position(voice) > 25s + 100ms);
        QVERIFY(monitor.levelOver(0.3) > orvelle::test::audibleLevel);
    }

    void fadeLowersTheGlobalVolume() {
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const VoiceHandle voice = _engine->play(load(_long));
        QTRY_VERIFY(_engine->position(voice) > 200ms);
        const double full = monitor.levelOver(0.4);
        QVERIFY(full > orvelle::test::audibleLevel);

        _engine->fadeGlobalVolume(0.1, 300ms);
        // Read right after the call: the volume must still be on its way down, not set to the
        // target at once.
        QVERIFY(_engine->globalVolume() > 0.1);
        QTRY_COMPARE(_engine->globalVolume(), 0.1);
        // Lets sound mixed at a higher volume drain, so the next measurement holds only the
        // lowered level.
        QTest::qWait(300);
        const double ducked = monitor.levelOver(0.4);
        qInfo("level at full volume %.4f, ducked %.4f", full, ducked);
        // A tenth of the volume should give about a tenth of the level. From 0.088 the band runs
        // from 0.0044 to 0.0176.
        QVERIFY2(ducked > full * 0.05 && ducked < full * 0.2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(ducked).arg(full)));
    }

    // The server holds seconds of sound; pause, volume, seek and stop must still act on what it
    // holds rather than after it has played out.
    void bufferedSoundObeysAtOnce() {
        // Ten seconds of tone, then ten of silence.
        const QString path = _dir.filePath(QStringLiteral("tone-then-silence.flac"));
        // Commas separate filters in ffmpeg's graph syntax, so those inside the expression are
        // escaped. The amplitude of 0.125 matches the ordinary tone, which keeps audibleLevel
        // meaningful.
        QVERIFY(QProcess::execute(
                    QStringLiteral("ffmpeg"),
                    {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("aevalsrc=if(lt(t\\,10)\\,0.125*sin(2*PI*440*t)\\,0):s=44100:d=20"),
                     QStringLiteral("-ac"), QStringLiteral("2"), path}) == 0);
        QVERIFY(!path.isEmpty());
        MonitorRecorder monitor;
        QVERIFY(monitor.start());
        const VoiceHandle voice = _engine->play(load(path));
        QTRY_VERIFY(_engine->position(voice) > 500ms);
        QVERIFY(monitor.levelOver(0.3) > orvelle::test::audibleLevel);

        _engine->setPause(voice, true);
        // Much shorter than the seconds the server holds. Were the pause to act only on sound not
        // yet handed over, the tone would still be heard in the next measurement.
        QTest::qWait(150);
        QVERIFY2(monitor.levelOver(0.5) < orvelle::test::silentLevel,
                 qPrintable(QString::number(monitor.level())));
        const auto paused = _engine->position(voice);
        // Under a second or so has been heard by now. The upper bound fails if the position counts
        // what was written ahead instead of what has sounded.
        QVERIFY(paused > 500ms && paused < 3s);
        _engine->setPause(voice, false);
        QTest::qWait(150);
        const double full = monitor.levelOver(0.4);
        QVERIFY(full > orvelle::test::audibleLevel);

        _engine->setGlobalVolume(0.1);
        QTest::qWait(150);
        const double ducked = monitor.levelOver(0.4);
        QVERIFY2(ducked > full * 0.05 && ducked < full * 0.2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(ducked).arg(full)));
        _engine->setGlobalVolume(1.0);

        // Tone is playing and buffered at this point, so any of it left after the jump would show
        // up against the file's silence.
        _engine->seek(voice, 12s); // into the silent half
        QCOMPARE(_engine->position(voice), 12s);
        QTest::qWait(150);
        QVERIFY2(monitor.levelOver(0.5) < orvelle::test::silentLevel,
                 qPrintable(QString::number(monitor.level())));
        QVERIFY(_engine->position(voice) >= 12s);
        QVERIFY(_engine->position(voice) < 13s);

        // The reverse case: the buffered silence must give way to the tone.
        _engine->seek(voice, 1s);
        QTest::qWait(150);
        QVERIFY(monitor.levelOver(0.4) > orvelle::test::audibleLevel);
        _engine->stop(voice);
        QTest::qWait(150);
        QVERIFY2(monitor.levelOver(0.5) < orvelle::test::silentLevel,
                 qPrintable(QString::number(monitor.level())));
    }

    // A large sound's memory goes back to the system on a worker thread when the last copy is let
    // go here, a small one's at once.
    void largeSoundsAreReleasedAside_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("aside");
        // 12 s * 44,100 frames * 4 bytes is 2,116,800 bytes, just over 2 MiB; the small row has
        // 176,400.
        QTest::newRow("large") << 12.0 << true; // 2 MiB of WAV
        QTest::newRow("small") << 1.0 << false;
    }

    void largeSoundsAreReleasedAside() {
        QFETCH(double, seconds);
        QFETCH(bool, aside);
        const QString path = orvelle::test::makeTone(
            _dir.path(), QStringLiteral("released-%1.wav").arg(QTest::currentDataTag()), seconds);
        QVERIFY(!path.isEmpty());
        // The counter is shared by the whole process and keeps growing, so only its change during
        // this test counts.
        const qint64 before = AudioEngine::bytesReleasedAside();
        qint64 size = 0;
        {
            const AudioSource source = load(path);
            // Taken while the source is still alive, to compare with the counter afterwards.
            size = source.byteSize();
            const VoiceHandle voice = _engine->play(source);
            // Waits until the voice really plays, so the sound has been in use by the engine
            // before it is disposed.
            QTRY_VERIFY(_engine->position(voice) > 0us);
            _engine->disposeSource(source);
        }
        QVERIFY(size > 0);
        if (aside) {
            // The scope above has ended, so the test's own copy is gone too. The release happens
            // on another thread and needs polling.
            QTRY_VERIFY(AudioEngine::bytesReleasedAside() - before >= size);
        } else {
            // Gives a release on the worker thread time to show up before the counter is compared.
            QTest::qWait(300);
            QCOMPARE(AudioEngine::bytesReleasedAside(), before);
        }
    }

    void disposingSourcesStopsTheirVoices() {
        const AudioSource source = load(_long);
        const VoiceHandle a = _engine->play(source);
        // Playing the same source again gives a second voice with its own handle, volume and pan.
        const VoiceHandle b = _engine->play(source, {.volume = 0.5, .pan = -1.0});
        QVERIFY(a != b);
        QVERIFY(_engine->isValidVoiceHandle(a) && _engine->isValidVoiceHandle(b));
        _engine->disposeAllSources();
        QVERIFY(!_engine->isValidVoiceHandle(a));
        QVERIFY(!_engine->isValidVoiceHandle(b));
        // The test's own copy becomes invalid too, so validity is shared with the engine rather
        // than kept in each copy.
        QVERIFY(!source.isValid());
        QVERIFY_THROWS_EXCEPTION(AudioEngineException, _engine->play(source));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAudioEngine)
#include "test_audio_engine.moc"
