#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class QByteArray;

namespace orvelle::platform {

class PulseOutput;

namespace detail {
struct SourceData;
struct Voice;
class EngineCore;
} // namespace detail

class AudioEngineException : public std::runtime_error {
public:
    explicit AudioEngineException(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

// A sound loaded into memory: the file's encoded bytes, so the file may go away while it plays
// and seeking needs no disk. Copies share the bytes. A default-constructed source is invalid.
class AudioSource {
public:
    AudioSource() = default;
    [[nodiscard]] bool isValid() const;
    [[nodiscard]] std::uint64_t id() const;
    [[nodiscard]] std::optional<std::chrono::microseconds> duration() const;
    [[nodiscard]] qint64 byteSize() const;

private:
    friend class AudioEngine;
    explicit AudioSource(std::shared_ptr<detail::SourceData> data)
        : _data(std::move(data)) {}
    std::shared_ptr<detail::SourceData> _data;
};

// Identifies one playing sound. 0 never names a voice.
using VoiceHandle = std::uint32_t;

struct PlayOptions {
    double volume = 1.0;
    double pan = 0.0; // -1 left … 1 right
    bool paused = false;
    bool looping = false;
};

// Plays sounds through the PulseAudio stream it is given. Sounds are decoded with FFmpeg on the
// engine's own thread, a little ahead, from the encoded bytes in memory, and mixed on the
// PulseAudio thread.
//
// Every member is called from one thread (the UI thread) and never waits for the audio threads
// beyond an atomic exchange, except init, deinit and the destructor. A voice whose end has been
// heard becomes invalid; nothing else happens.
class AudioEngine : public QObject {
    Q_OBJECT

public:
    explicit AudioEngine(std::shared_ptr<PulseOutput> output, QObject *parent = nullptr);
    ~AudioEngine() override;

    // Connects to the sound server off the UI thread and starts the engine's thread. Throws
    // AudioEngineException when there is no sound server to play to. Does nothing when initialised.
    QCoro::Task<void> init();
    [[nodiscard]] bool isInitialized() const;
    // Stops every voice and the engine's thread. Blocking.
    void deinit();
    // The output's frame rate; 0 before init.
    [[nodiscard]] int sampleRate() const { return _rate; }

    // Reads the whole file (off the UI thread) and checks that it decodes. Throws AudioEngineException
    // with a readable reason for a missing, unreadable or undecodable file.
    QCoro::Task<AudioSource> loadFile(const QString &path);

    // Starts a voice. Throws AudioEngineException before init or for a disposed or invalid source.
    VoiceHandle play(const AudioSource &source, const PlayOptions &options = {});
    // A voice that is decoded now and starts on the frame after `lead`'s last one, in the same
    // write to the server: no silence between the two. It waits at position 0 until then, and
    // starts at once when `lead` is stopped, paused at its end or already over. `options.paused`
    // is ignored. Throws as play does.
    VoiceHandle playAfter(VoiceHandle lead, const AudioSource &source, const PlayOptions &options = {});

    void setPause(VoiceHandle handle, bool paused);
    [[nodiscard]] bool getPause(VoiceHandle handle) const;
    void seek(VoiceHandle handle, std::chrono::microseconds position);
    // The position of the sound heard now, from the stream's timing at the server (the target right
    // after a seek); zero for an unknown handle.
    [[nodiscard]] std::chrono::microseconds position(VoiceHandle handle) const;
    [[nodiscard]] bool isValidVoiceHandle(VoiceHandle handle) const;
    // Voices neither stopped nor run out.
    [[nodiscard]] int activeVoiceCount() const;
    void stop(VoiceHandle handle);

    // Forgets every loaded source and stops the voices playing them. A large sound's memory goes
    // back to the system on a worker thread once its last copy is let go, wherever that is.
    void disposeSource(const AudioSource &source);
    void disposeAllSources();
    // How many bytes of sounds went back on a worker thread so far, in the whole process; for
    // measurements.
    [[nodiscard]] static qint64 bytesReleasedAside();

    // The volume of all voices together, moved linearly to `to` over `time`. It is the stream's own
    // volume at the server, so it acts at once on what the server already holds.
    void fadeGlobalVolume(double to, std::chrono::milliseconds time);
    void setGlobalVolume(double volume);
    [[nodiscard]] double globalVolume() const;

    // When a voice's first frames went to the server; for measurements.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point>
    firstOutputTime(VoiceHandle handle) const;

private:
    [[nodiscard]] std::shared_ptr<detail::Voice> voice(VoiceHandle handle) const;
    std::shared_ptr<detail::Voice> makeVoice(const AudioSource &source, const PlayOptions &options);
    [[nodiscard]] std::int64_t heardFrames(const detail::Voice &voice) const;
    void stopVoice(const std::shared_ptr<detail::Voice> &voice);
    void prune();

    std::shared_ptr<PulseOutput> _output;
    std::unique_ptr<detail::EngineCore> _core;
    int _rate = 0;
    VoiceHandle _nextHandle = 1;
    std::uint64_t _nextSourceId = 1;
    std::unordered_map<VoiceHandle, std::shared_ptr<detail::Voice>> _voices;
    std::vector<std::shared_ptr<detail::SourceData>> _sources;
};

} // namespace orvelle::platform
