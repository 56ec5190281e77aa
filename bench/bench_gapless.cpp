// Gapless hand-over, heard: a continuous 440 Hz tone made as one file, cut at a frame into two
// files of each format, played as lead and follower on the null sink and recorded from its
// monitor with parec. Prints the longest run of silence inside the sound and the largest step
// between neighbouring frames around the join beside the largest elsewhere in the tone; and
// compares the recording with the two files as FFmpeg's own program decodes them, put end to end
// sample-exact: the largest difference between the two, and that reference's own step at the
// join. For contrast, the same two files with the second started by play() once the first is
// heard to its end (how a player without a prepared next voice goes on). Run by
// bench_gapless.sh, which provides the sound server.
//   bench_gapless [ROUNDS]
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace std::chrono_literals;
using orvelle::platform::AudioDecoder;
using orvelle::platform::AudioEngine;
using orvelle::platform::VoiceHandle;
using orvelle::test::MonitorRecorder;

namespace {

QString cut(const QString &source, const QString &path, int from, int to, const QStringList &codec) {
    QString trim = QStringLiteral("atrim=start_sample=%1").arg(from);
    if (to >= 0)
        trim += QStringLiteral(":end_sample=%1").arg(to);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),        QStringLiteral("-y"),
                     QStringLiteral("-i"),           source,
                     QStringLiteral("-af"),          trim};
    args += codec;
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}

// Frames the program's own decoder gives of the file.
std::int64_t decodedFrames(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    AudioDecoder decoder(std::make_shared<const QByteArray>(file.readAll()), MonitorRecorder::rate);
    std::vector<float> buffer(4096 * AudioDecoder::channels);
    std::int64_t frames = 0;
    while (const int n = decoder.read(buffer.data(), 4096))
        frames += n;
    return frames;
}

struct Case {
    const char *name;
    const char *extension;
    int join;
    QStringList codec;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    AudioEngine engine(std::make_shared<orvelle::platform::PulseOutput>());
    try {
        orvelle::test::wait(engine.init());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "no sound server: %s\n", e.what());
        return 1;
    }
    if (engine.sampleRate() != MonitorRecorder::rate) {
        std::fprintf(stderr, "the sink runs at %d Hz, the recorder at %d\n", engine.sampleRate(),
                     MonitorRecorder::rate);
        return 1;
    }
    QTemporaryDir dir;
    const QString whole = orvelle::test::makeTone(dir.path(), QStringLiteral("whole.wav"), 4);
    // 440 Hz at 44.1 kHz: frame 88,200 is a zero crossing, 25 frames on a crest, 1,234 frames on
    // most of the way up to one.
    constexpr int odd = 88'200 + 1'234;
    const QStringList cbr{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                          QStringLiteral("192k")};
    const QStringList vbr{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
                          QStringLiteral("2")};
    const Case cases[] = {
        {"FLAC", "flac", odd, {}},
        {"MP3 192 kb/s", "mp3", odd, cbr},
        {"MP3 192 kb/s", "mp3", 88'200, cbr},
        {"MP3 192 kb/s", "mp3", 88'225, cbr},
        {"MP3 VBR -q 2", "mp3", odd, vbr},
    };
    std::printf("tone 440 Hz, 4 s at %d Hz; %d rounds each; tolerance against the reference %d\n",
                MonitorRecorder::rate, rounds, orvelle::test::sinkRounding);
    for (const Case &c : cases) {
        const QString ext = QString::fromLatin1(c.extension);
        const QString a = cut(whole, dir.filePath(QStringLiteral("a.") + ext), 0, c.join, c.codec);
        const QString b = cut(whole, dir.filePath(QStringLiteral("b.") + ext), c.join, -1, c.codec);
        if (a.isEmpty() || b.isEmpty()) {
            std::fprintf(stderr, "ffmpeg could not cut the %s files\n", c.name);
            return 1;
        }
        const auto refA = orvelle::test::decodeAs16(a, MonitorRecorder::rate);
        const auto refB = orvelle::test::decodeAs16(b, MonitorRecorder::rate);
        orvelle::test::Stereo16 reference = refA;
        reference.insert(reference.end(), refB.begin(), refB.end());
        const double phase = std::sin(2 * std::numbers::pi * 440.0 * c.join / MonitorRecorder::rate);
        std::printf("%s, cut at frame %d (tone there %+.2f of its crest)\n", c.name, c.join, phase);
        std::printf(
            "  decoded frames: ffmpeg program %zu + %zu, the player's decoder %lld + %lld, cut %d + %d\n",
            refA.size() / 2, refB.size() / 2, static_cast<long long>(decodedFrames(a)),
            static_cast<long long>(decodedFrames(b)), c.join, int(MonitorRecorder::rate * 4 - c.join));
        for (const bool prepared : {true, false}) {
            for (int round = 0; round < (prepared ? rounds : 1); ++round) {
                MonitorRecorder monitor;
                // Heard before the tone starts, so that the recording holds all of it.
                if (!monitor.start() || !monitor.recordFor(0.2))
                    return 1;
                const auto first = orvelle::test::wait(engine.loadFile(a));
                const auto second = orvelle::test::wait(engine.loadFile(b));
                const VoiceHandle lead = engine.play(first);
                VoiceHandle next = prepared ? engine.playAfter(lead, second) : 0;
                if (!QTest::qWaitFor([&] { return !engine.isValidVoiceHandle(lead); }, 15000))
                    std::fprintf(stderr, "the first file did not end\n");
                if (!prepared)
                    next = engine.play(second);
                if (!QTest::qWaitFor([&] { return !engine.isValidVoiceHandle(next); }, 15000))
                    std::fprintf(stderr, "the second file did not end\n");
                QTest::qWait(300);
                const auto f = orvelle::test::measureJoin(monitor.recorded(), c.join, MonitorRecorder::rate);
                const auto r = orvelle::test::compareWithReference(
                    orvelle::test::toStereo16(monitor.recorded()), reference, c.join, MonitorRecorder::rate);
                std::printf("  %-12s silence %5d frames (%5.2f ms)  step at join %5d, elsewhere %4d  |  "
                            "reference step at join %4d, elsewhere %4d; recording - reference: %s at join "
                            "%5d, anywhere %5d; unheard at the start %lld\n",
                            prepared ? "playAfter" : "play() after", f.longestSilence,
                            f.longestSilence * 1000.0 / MonitorRecorder::rate, f.largestStepAtJoin,
                            f.largestStepElsewhere, r.referenceStepAtJoin, r.referenceStepElsewhere,
                            r.aligned ? "aligned" : "NOT ALIGNED", r.largestDifferenceAtJoin,
                            r.largestDifference, static_cast<long long>(r.unheardAtStart));
                engine.disposeAllSources();
            }
        }
    }
    return 0;
}
