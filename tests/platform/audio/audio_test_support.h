#pragma once

// Helpers shared by the audio tests: sound files made with the ffmpeg program, and a recorder of
// what actually reaches the test session's null sink.

#include "support/await.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace orvelle::test {

// The audio tests' name for await: runs a task to its end, rethrowing what it threw.
template <typename T> T wait(QCoro::Task<T> task) {
    return await(std::move(task));
}

// Writes a sine tone of `seconds` to dir/name, encoded as the extension and `codecArgs` say.
// Returns the path, or an empty string when ffmpeg failed.
inline QString makeTone(const QString &dir, const QString &name, double seconds,
                        const QStringList &codecArgs = {}, int frequency = 440, int channels = 2) {
    const QString path = QDir(dir).filePath(name);
    QStringList args{
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds),
        QStringLiteral("-ac"),
        QString::number(channels)};
    args += codecArgs;
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg failed for %s: %s", qPrintable(name), ffmpeg.readAllStandardError().constData());
        return {};
    }
    return path;
}

// Records the null sink's monitor as 16-bit stereo at 44.1 kHz.
class MonitorRecorder {
public:
    static constexpr int rate = 44100;
    static constexpr int bytesPerFrame = 4;

    ~MonitorRecorder() { stop(); }

    // `server` empty means the session's sound server.
    bool start(const QString &device = QStringLiteral("orvelle_null.monitor"), const QString &server = {}) {
        _data.clear();
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput,
                         [this] { _data.append(_process.readAllStandardOutput()); });
        QStringList args{QStringLiteral("-d"),
                         device,
                         QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"),
                         QStringLiteral("--rate=44100"),
                         QStringLiteral("--channels=2"),
                         QStringLiteral("--latency-msec=20")};
        if (!server.isEmpty())
            args << QStringLiteral("--server=") + server;
        _process.start(QStringLiteral("parec"), args);
        return _process.waitForStarted(10000);
    }

    void stop() {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.kill();
        _process.waitForFinished(5000);
        _process.disconnect();
    }

    // Spins the event loop until `seconds` of sound were recorded after this call.
    bool recordFor(double seconds) {
        const qsizetype from = _data.size();
        const qsizetype wanted = qsizetype(seconds * rate) * bytesPerFrame;
        const bool ok =
            QTest::qWaitFor([&] { return _data.size() - from >= wanted; }, int(seconds * 1000) + 10000);
        _mark = from;
        return ok;
    }

    // Root mean square (0…1) of what recordFor last captured.
    [[nodiscard]] double level() const {
        const qsizetype samples = (_data.size() - _mark) / 2;
        if (samples <= 0)
            return 0;
        double sum = 0;
        for (qsizetype i = 0; i < samples; ++i) {
            std::int16_t s;
            std::memcpy(&s, _data.constData() + _mark + i * 2, 2);
            sum += double(s) * double(s);
        }
        return std::sqrt(sum / double(samples)) / 32768.0;
    }

    // The 16-bit stereo frames recorded so far.
    [[nodiscard]] const QByteArray &recorded() const { return _data; }

    // Records for `seconds` and answers the level of that stretch.
    double levelOver(double seconds) { return recordFor(seconds) ? level() : -1; }

private:
    QProcess _process;
    QByteArray _data;
    qsizetype _mark = 0;
};

// What a recording shows of a join between two pieces of one continuous tone.
struct JoinFigures {
    bool sounded = false;
    // Frames: the longest run of near-silent frames inside the sound, beyond the single frame a
    // zero crossing can give.
    int longestSilence = 0;
    // The largest step between neighbouring frames within half a second around the join, and
    // anywhere else in the sound.
    int largestStepAtJoin = 0;
    int largestStepElsewhere = 0;
};

// `joinFrame`: where the join falls, counted from the first frame of the tone.
inline JoinFigures measureJoin(const QByteArray &stereo16, std::int64_t joinFrame, int rate) {
    const auto frames = std::int64_t(stereo16.size() / 4);
    const auto left = [&](std::int64_t i) {
        std::int16_t s;
        std::memcpy(&s, stereo16.constData() + i * 4, 2);
        return int(s);
    };
    constexpr int soundFloor = 200; // the tone's first frames rise by hundreds a frame
    constexpr int silence = 8;
    std::int64_t first = -1, last = -1;
    for (std::int64_t i = 0; i < frames; ++i) {
        if (std::abs(left(i)) > soundFloor) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    JoinFigures figures;
    if (first < 0 || last - first < rate / 10)
        return figures;
    figures.sounded = true;
    // The tone starts at 0 and rises: its first frame above the floor is its second.
    const std::int64_t join = first - 1 + joinFrame;
    int run = 0;
    for (std::int64_t i = first + 1; i < last; ++i) {
        run = std::abs(left(i)) < silence ? run + 1 : 0;
        if (run > 1)
            figures.longestSilence = std::max(figures.longestSilence, run);
        const int step = std::abs(left(i) - left(i - 1));
        if (std::abs(i - join) <= rate / 2)
            figures.largestStepAtJoin = std::max(figures.largestStepAtJoin, step);
        else if (i > first + 50 && i < last - 50)
            figures.largestStepElsewhere = std::max(figures.largestStepElsewhere, step);
    }
    return figures;
}

// Interleaved 16-bit stereo samples.
using Stereo16 = std::vector<std::int16_t>;

// The frames of `path` as the ffmpeg program decodes them (its encoder delay and padding removed
// as the container says), as float stereo at `rate`, each rounded to 16 bits the way the sound
// server rounds float for a 16-bit sink: scaled by 2^15, nearest, clamped. Empty when ffmpeg fails.
inline Stereo16 decodeAs16(const QString &path, int rate) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("f32le"),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QString::number(rate),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    Stereo16 samples(std::size_t(raw.size()) / sizeof(float) / 2 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float v;
        std::memcpy(&v, raw.constData() + i * sizeof(float), sizeof v);
        samples[i] = std::int16_t(std::clamp(std::lrint(double(v) * 32768.0), -32768L, 32767L));
    }
    return samples;
}

inline Stereo16 toStereo16(const QByteArray &raw) {
    Stereo16 samples(std::size_t(raw.size()) / 4 * 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// How a recording compares with the reference it should equal.
struct ReferenceFigures {
    bool aligned = false;
    // Recording frame that holds the reference's first frame.
    std::int64_t offset = 0;
    // Frames at the reference's start that the recording holds as silence: the sound server's
    // monitor misses the first ~20 ms of a stream that starts (paplay's too).
    std::int64_t unheardAtStart = 0;
    // The largest difference of a sample, either channel, between recording and reference: over
    // the rest of the reference and 1,024 frames of silence after it, and within half a second
    // around the join.
    int largestDifference = 0;
    int largestDifferenceAtJoin = 0;
    // Reference frame of the largest difference.
    std::int64_t worstFrame = 0;
    // The reference's own largest step between neighbouring frames (left channel) within half a
    // second around the join, and elsewhere; so they read like JoinFigures'.
    int referenceStepAtJoin = 0;
    int referenceStepElsewhere = 0;
};

// Places `reference` in `recording` where the two differ least over the reference's last frames
// and the silence after them, then compares them sample by sample. Its end is the one place a
// steady tone does not match itself a period on (a plain correlation peaks every period), and
// unlike the start it is heard whole.
inline ReferenceFigures compareWithReference(const Stereo16 &recording, const Stereo16 &reference,
                                             std::int64_t joinFrame, int rate) {
    constexpr std::int64_t margin = 1024;
    constexpr int soundFloor = 200;
    constexpr int silence = 8;
    const auto recFrames = std::int64_t(recording.size() / 2);
    const auto refFrames = std::int64_t(reference.size() / 2);
    // A sample, silence outside the data.
    const auto rec = [&](std::int64_t frame, int channel) {
        return frame >= 0 && frame < recFrames ? int(recording[std::size_t(frame * 2 + channel)]) : 0;
    };
    const auto ref = [&](std::int64_t frame, int channel) {
        return frame >= 0 && frame < refFrames ? int(reference[std::size_t(frame * 2 + channel)]) : 0;
    };
    const auto lastSound = [&](auto sample, std::int64_t frames) -> std::int64_t {
        for (std::int64_t i = frames - 1; i >= 0; --i) {
            if (std::abs(sample(i, 0)) > soundFloor)
                return i;
        }
        return -1;
    };
    ReferenceFigures figures;
    const std::int64_t recLast = lastSound(rec, recFrames);
    const std::int64_t refLast = lastSound(ref, refFrames);
    if (recLast < 0 || refLast < 0 || refFrames < rate / 10)
        return figures;
    const std::int64_t from = std::max<std::int64_t>(0, refFrames - 16384);
    std::int64_t best = 0;
    std::int64_t bestDistance = -1;
    for (std::int64_t lag = recLast - refLast - 2048; lag <= recLast - refLast + 2048; ++lag) {
        std::int64_t distance = 0;
        for (std::int64_t i = from; i < refFrames + margin && (bestDistance < 0 || distance < bestDistance);
             ++i)
            distance += std::abs(rec(lag + i, 0) - ref(i, 0)) + std::abs(rec(lag + i, 1) - ref(i, 1));
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = lag;
        }
    }
    if (best < 0 || best + refFrames + margin > recFrames)
        return figures; // the recording does not hold all of it
    figures.aligned = true;
    figures.offset = best;
    while (figures.unheardAtStart < refFrames && std::abs(rec(best + figures.unheardAtStart, 0)) < silence &&
           std::abs(rec(best + figures.unheardAtStart, 1)) < silence)
        ++figures.unheardAtStart;
    for (std::int64_t i = figures.unheardAtStart; i < refFrames + margin; ++i) {
        const bool nearJoin = std::abs(i - joinFrame) <= rate / 2;
        for (int channel = 0; channel < 2; ++channel) {
            const int difference = std::abs(rec(best + i, channel) - ref(i, channel));
            if (difference > figures.largestDifference) {
                figures.largestDifference = difference;
                figures.worstFrame = i;
            }
            if (nearJoin)
                figures.largestDifferenceAtJoin = std::max(figures.largestDifferenceAtJoin, difference);
        }
    }
    std::int64_t refFirst = 0;
    while (refFirst < refFrames && std::abs(ref(refFirst, 0)) <= soundFloor)
        ++refFirst;
    for (std::int64_t i = refFirst + 50; i < refLast - 50; ++i) {
        const int step = std::abs(ref(i, 0) - ref(i - 1, 0));
        if (std::abs(i - joinFrame) <= rate / 2)
            figures.referenceStepAtJoin = std::max(figures.referenceStepAtJoin, step);
        else
            figures.referenceStepElsewhere = std::max(figures.referenceStepElsewhere, step);
    }
    return figures;
}

// A recording of 16-bit samples from float ones differs from a reference rounded the same way by
// at most this: servers scale by 2^15 or by 2^15 - 1, which at the tone's amplitude of 1/8 moves a
// sample by at most 1/8, and round to nearest.
inline constexpr int sinkRounding = 1;

// The default ffmpeg tone (amplitude 1/8) has a level near 0.088; silence is near 0.
inline constexpr double audibleLevel = 0.02;
inline constexpr double silentLevel = 0.002;

} // namespace orvelle::test
