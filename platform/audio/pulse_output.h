#pragma once

#include "platform/audio/seqlock.h"
#include "platform/audio/sink_ports.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

struct pa_context;
struct pa_cvolume;
struct pa_operation;
struct pa_proplist;
struct pa_stream;
struct pa_threaded_mainloop;

namespace orvelle::platform {

class AudioOutputError : public std::runtime_error {
public:
    explicit AudioOutputError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// A connection to the sound server and its one playback stream (interleaved stereo float at the
// server's default rate). The audio engine renders into it; the audio session sets its role and
// listens to what the server says about it. Start-up makes one and hands it to both, so that cork
// requests and port changes concern the very stream that carries our sound.
//
// The server holds seconds of our sound and asks for more only about once a second, so playing
// costs the process next to nothing. Whatever is buffered, pause (cork), seek and stop (flush) and
// the volume act at once: the server rewinds what it had already mixed. What is heard is known
// from the stream's timing info, counted in frames written since the output was made.
//
// Operations marked blocking take the PulseAudio loop lock or wait for the server: call them from
// a worker or audio thread, never from the UI thread. The signals are emitted on the PulseAudio
// thread; receivers on the UI thread get them queued.
class PulseOutput : public QObject {
    Q_OBJECT

public:
    static constexpr int channels = 2;
    static constexpr const char *defaultRole = "music";

    // Fills up to `frames` frames (already zeroed) on the PulseAudio thread or under the loop lock,
    // the first of them the written frame number `at`; answers how many to write (no more than it
    // has ready, so that the server never gets silence in the middle of the sound). Must not block
    // or allocate.
    using Renderer = std::function<int(float *out, int frames, std::int64_t at)>;

    PulseOutput();
    ~PulseOutput() override;

    // Blocking. Connects and creates the (corked) stream if that has not happened or the
    // connection was lost. Throws AudioOutputError when the server cannot be reached.
    void open();
    // open() on a worker thread, for callers on the UI thread. The future holds the reason when the
    // server cannot be reached, an empty text once the output is open.
    static QFuture<QString> openInBackground(std::shared_ptr<PulseOutput> output);
    [[nodiscard]] bool isOpen() const { return _open.load(std::memory_order_acquire); }
    // Valid once open() succeeded.
    [[nodiscard]] int sampleRate() const { return _rate.load(std::memory_order_acquire); }

    // Blocking.
    void setRenderer(Renderer renderer);
    void setCorked(bool corked);
    // Drops what the server has buffered but not played yet; meant for a corked stream.
    void flush();
    // Cuts a running stream over to what is written next: cork, flush, uncork.
    void restart();
    // True when the renderer last had less than the server asked for; pump() then writes what it
    // has now.
    [[nodiscard]] bool starved() const { return _starved.load(std::memory_order_acquire); }
    void pump();
    // The stream's own volume at the server (0…1, relative to what it was before we first changed
    // it, so that the user's setting for the program is kept), applied at once.
    void setVolume(double linear);

    // Lock-free. The written frame number heard at `ns` (steady clock nanoseconds), and the number
    // of frames written so far.
    [[nodiscard]] std::int64_t heardFrame(std::int64_t ns) const;
    [[nodiscard]] std::int64_t writtenFrames() const {
        return _writtenShared.load(std::memory_order_acquire);
    }
    // The stream's media.role; applies to the open stream and to any stream created later.
    void setRole(const QString &role);
    [[nodiscard]] QString role() const;

Q_SIGNALS:
    // The server asks us to pause (a call started) or says we may go on.
    void corkRequested();
    void uncorkRequested();
    // The sink that carries our stream, seen after it changed or the stream moved.
    void sinkObserved(orvelle::platform::SinkDescription sink);
    void connectionLost();

private:
    struct Clock {
        std::int64_t heard = 0; // written frame number heard at `ns`
        std::int64_t ns = 0;
        bool advancing = false;
    };

    void closeLocked();
    void waitForOperation(pa_operation *op);
    void querySink();
    void writeLocked(std::size_t bytes);
    void corkLocked(bool corked);
    void freezeClockLocked();
    void requestTimingLocked();
    void applyVolumeLocked();
    static void onTiming(pa_stream *s, int success, void *self);

    static void onContextState(pa_context *c, void *self);
    static void onStreamState(pa_stream *s, void *self);
    static void onWrite(pa_stream *s, std::size_t bytes, void *self);
    static void onEvent(pa_stream *s, const char *name, pa_proplist *pl, void *self);
    static void onMoved(pa_stream *s, void *self);
    static void onSubscription(pa_context *c, int type, std::uint32_t index, void *self);

    std::mutex _openMutex; // serialises open() callers
    pa_threaded_mainloop *_loop = nullptr;
    pa_context *_context = nullptr;
    pa_stream *_stream = nullptr;
    std::atomic<bool> _open{false};
    std::atomic<int> _rate{0};
    Renderer _renderer; // guarded by the loop lock
    // Guarded by the loop lock.
    std::int64_t _written = 0; // never reset, so that positions outlive a reconnect
    bool _corked = true;
    bool _timingAfterWrite = false;
    std::int64_t _lastTimingNs = 0;
    int _timingRetries = 0;
    double _volume = 1.0;
    bool _haveBaseVolume = false;
    std::unique_ptr<pa_cvolume> _baseVolume;
    std::atomic<std::int64_t> _writtenShared{0};
    std::atomic<bool> _starved{false};
    detail::SeqLock<Clock> _clock;
    mutable std::mutex _roleMutex;
    QString _role;
};

} // namespace orvelle::platform
