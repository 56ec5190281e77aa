// Gapless hand-over, heard: a continuous 440 Hz tone made as one file, cut at an odd frame into two
// files of each format, played as lead and follower on the null sink and recorded from its
// monitor with parec. Prints the longest run of silence inside the sound and the largest step
// between neighbouring frames around the join beside the largest elsewhere in the tone; and, for
// reference, the same two files with the second started by play() once the first is heard to its
// end (how a player without a prepared next voice goes on). Run by bench_gapless.sh, which
// provides the sound server.
//   bench_gapless [ROUNDS]
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/pulse_output.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace std::chrono_literals;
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

struct Case {
    const char *name;
    const char *extension;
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
    constexpr int join = 88'200 + 1'234;
    const Case cases[] = {
        {"FLAC", "flac", {}},
        {"MP3 (LAME, 192 kb/s)",
         "mp3",
         {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
          QStringLiteral("192k")}},
    };
    std::printf("tone 440 Hz, 4 s at %d Hz, cut at frame %d; %d rounds each\n", MonitorRecorder::rate, join,
                rounds);
    for (const Case &c : cases) {
        const QString ext = QString::fromLatin1(c.extension);
        const QString a = cut(whole, dir.filePath(QStringLiteral("a.") + ext), 0, join, c.codec);
        const QString b = cut(whole, dir.filePath(QStringLiteral("b.") + ext), join, -1, c.codec);
        if (a.isEmpty() || b.isEmpty()) {
            std::fprintf(stderr, "ffmpeg could not cut the %s files\n", c.name);
            return 1;
        }
        for (const bool prepared : {true, false}) {
            for (int round = 0; round < rounds; ++round) {
                MonitorRecorder monitor;
                if (!monitor.start())
                    return 1;
                QTest::qWait(200);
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
                const auto f = orvelle::test::measureJoin(monitor.recorded(), join, MonitorRecorder::rate);
                std::printf(
                    "  %-22s %-26s longest silence %5d frames (%6.2f ms)  step at join %5d, elsewhere %5d\n",
                    c.name, prepared ? "playAfter" : "play() once the first ended", f.longestSilence,
                    f.longestSilence * 1000.0 / MonitorRecorder::rate, f.largestStepAtJoin,
                    f.largestStepElsewhere);
                engine.disposeAllSources();
            }
        }
    }
    return 0;
}
