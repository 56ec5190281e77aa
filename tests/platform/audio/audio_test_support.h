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

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>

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

// The default ffmpeg tone (amplitude 1/8) has a level near 0.088; silence is near 0.
inline constexpr double audibleLevel = 0.02;
inline constexpr double silentLevel = 0.002;

} // namespace orvelle::test
