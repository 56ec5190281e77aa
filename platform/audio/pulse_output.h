#pragma once

#include "platform/audio/sink_ports.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

struct pa_context;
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

// The process's one connection to the sound server and its one playback stream (interleaved
// stereo float at the server's default rate). The audio engine renders into it; the audio session
// sets its role and listens to what the server says about it. Shared by both, so that cork
// requests and port changes concern the very stream that carries our sound.
//
// Operations marked blocking take the PulseAudio loop lock or wait for the server: call them from
// a worker or audio thread, never from the UI thread. The signals are emitted on the PulseAudio
// thread; receivers on the UI thread get them queued.
class PulseOutput : public QObject {
    Q_OBJECT

public:
    static constexpr int channels = 2;
    static constexpr const char *defaultRole = "music";

    // Fills `frames` frames (already zeroed) on the PulseAudio thread. Must not block or allocate.
    using Renderer = std::function<void(float *out, int frames)>;

    // The instance shared by everything in this process; created on first use.
    static std::shared_ptr<PulseOutput> shared();

    PulseOutput();
    ~PulseOutput() override;

    // Blocking. Connects and creates the (corked) stream if that has not happened or the
    // connection was lost. Throws AudioOutputError when the server cannot be reached.
    void open();
    [[nodiscard]] bool isOpen() const { return _open.load(std::memory_order_acquire); }
    // Valid once open() succeeded.
    [[nodiscard]] int sampleRate() const { return _rate.load(std::memory_order_acquire); }

    // Blocking.
    void setRenderer(Renderer renderer);
    void setCorked(bool corked);
    // Drops what the server has buffered but not played yet.
    void flush();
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
    void closeLocked();
    void waitForOperation(pa_operation *op);
    void querySink();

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
    mutable std::mutex _roleMutex;
    QString _role;
};

} // namespace orvelle::platform
