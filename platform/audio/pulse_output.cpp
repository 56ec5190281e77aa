#include "platform/audio/pulse_output.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstring>
#include <pulse/pulseaudio.h>

namespace orvelle::platform {

namespace {

// Short enough that a pause or a new song is heard promptly, long enough to ride out a busy
// machine without gaps.
constexpr pa_usec_t targetLatencyUs = 100 * 1000;

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop *loop)
        : _loop(loop) {
        pa_threaded_mainloop_lock(_loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *_loop;
};

QString errorText(pa_context *context) {
    return QString::fromUtf8(pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN));
}

std::mutex sharedMutex;
std::weak_ptr<PulseOutput> sharedInstance;

} // namespace

std::shared_ptr<PulseOutput> PulseOutput::shared() {
    std::lock_guard guard(sharedMutex);
    auto instance = sharedInstance.lock();
    if (!instance) {
        instance = std::make_shared<PulseOutput>();
        sharedInstance = instance;
    }
    return instance;
}

PulseOutput::PulseOutput()
    : _role(QString::fromLatin1(defaultRole)) {
    qRegisterMetaType<SinkDescription>();
}

PulseOutput::~PulseOutput() {
    if (!_loop)
        return;
    {
        LoopLock lock(_loop);
        closeLocked();
    }
    pa_threaded_mainloop_stop(_loop);
    pa_threaded_mainloop_free(_loop);
}

void PulseOutput::closeLocked() {
    _open.store(false, std::memory_order_release);
    if (_stream) {
        pa_stream_set_state_callback(_stream, nullptr, nullptr);
        pa_stream_set_write_callback(_stream, nullptr, nullptr);
        pa_stream_set_event_callback(_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(_stream, nullptr, nullptr);
        pa_stream_disconnect(_stream);
        pa_stream_unref(_stream);
        _stream = nullptr;
    }
    if (_context) {
        pa_context_set_state_callback(_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(_context, nullptr, nullptr);
        pa_context_disconnect(_context);
        pa_context_unref(_context);
        _context = nullptr;
    }
}

void PulseOutput::waitForOperation(pa_operation *op) {
    if (!op)
        return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(_loop);
    pa_operation_unref(op);
}

void PulseOutput::open() {
    std::lock_guard openGuard(_openMutex);
    if (_open.load(std::memory_order_acquire))
        return;
    if (!_loop) {
        _loop = pa_threaded_mainloop_new();
        if (!_loop)
            throw AudioOutputError(QStringLiteral("Cannot create the PulseAudio loop"));
        pa_threaded_mainloop_set_name(_loop, "orvelle-pulse");
        if (pa_threaded_mainloop_start(_loop) < 0) {
            pa_threaded_mainloop_free(_loop);
            _loop = nullptr;
            throw AudioOutputError(QStringLiteral("Cannot start the PulseAudio loop"));
        }
    }

    LoopLock lock(_loop);
    closeLocked(); // whatever is left of a lost connection

    pa_proplist *props = pa_proplist_new();
    const QByteArray appName = QCoreApplication::applicationName().isEmpty()
                                   ? QByteArrayLiteral("Orvelle")
                                   : QCoreApplication::applicationName().toUtf8();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, appName.constData());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "net.quillmark.orvelle");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "net.quillmark.orvelle");
    _context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(_loop), appName.constData(), props);
    pa_proplist_free(props);
    if (!_context)
        throw AudioOutputError(QStringLiteral("Cannot create a PulseAudio context"));
    pa_context_set_state_callback(_context, &PulseOutput::onContextState, this);
    if (pa_context_connect(_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const QString why = errorText(_context);
        closeLocked();
        throw AudioOutputError(QStringLiteral("Cannot connect to the sound server: ") + why);
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            const QString why = errorText(_context);
            closeLocked();
            throw AudioOutputError(QStringLiteral("Cannot connect to the sound server: ") + why);
        }
        pa_threaded_mainloop_wait(_loop);
    }

    // Play at the server's own rate so that it never has to resample behind our back.
    struct Info {
        PulseOutput *self;
        std::uint32_t rate = 0;
    } info{this};
    waitForOperation(pa_context_get_server_info(
        _context,
        [](pa_context *, const pa_server_info *i, void *data) {
            auto *info = static_cast<Info *>(data);
            if (i)
                info->rate = i->sample_spec.rate;
            pa_threaded_mainloop_signal(info->self->_loop, 0);
        },
        &info));
    // A reconnect keeps the first rate: the engine's decoders and positions are built on it, and
    // the server resamples should its own rate have changed meanwhile.
    const int known = _rate.load(std::memory_order_acquire);
    const std::uint32_t rate = known > 0                                  ? std::uint32_t(known)
                               : info.rate >= 8000 && info.rate <= 384000 ? info.rate
                                                                          : 48000;

    pa_context_set_subscribe_callback(
        _context,
        [](pa_context *c, pa_subscription_event_type_t t, std::uint32_t index, void *self) {
            onSubscription(c, static_cast<int>(t), index, self);
        },
        this);
    pa_operation_unref(pa_context_subscribe(_context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr));

    pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32LE, rate, channels};
    props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Music");
    {
        std::lock_guard roleGuard(_roleMutex);
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, _role.toUtf8().constData());
    }
    _stream = pa_stream_new_with_proplist(_context, "Music", &sampleSpec, nullptr, props);
    pa_proplist_free(props);
    if (!_stream) {
        const QString why = errorText(_context);
        closeLocked();
        throw AudioOutputError(QStringLiteral("Cannot create the playback stream: ") + why);
    }
    pa_stream_set_state_callback(_stream, &PulseOutput::onStreamState, this);
    pa_stream_set_write_callback(_stream, &PulseOutput::onWrite, this);
    pa_stream_set_event_callback(_stream, &PulseOutput::onEvent, this);
    pa_stream_set_moved_callback(_stream, &PulseOutput::onMoved, this);

    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // (uint32_t)-1: server default
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(targetLatencyUs, &sampleSpec));
    // No automatic timing updates: positions come from the frames we render, and the updates would
    // cost a round trip to the server several times a second.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        const QString why = errorText(_context);
        closeLocked();
        throw AudioOutputError(QStringLiteral("Cannot open the playback stream: ") + why);
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            const QString why = errorText(_context);
            closeLocked();
            throw AudioOutputError(QStringLiteral("Cannot open the playback stream: ") + why);
        }
        pa_threaded_mainloop_wait(_loop);
    }
    _rate.store(static_cast<int>(rate), std::memory_order_release);
    _open.store(true, std::memory_order_release);
    querySink();
}

void PulseOutput::setRenderer(Renderer renderer) {
    if (!_loop) {
        std::lock_guard openGuard(_openMutex);
        if (!_loop) {
            _renderer = std::move(renderer);
            return;
        }
    }
    LoopLock lock(_loop);
    _renderer = std::move(renderer);
}

void PulseOutput::setCorked(bool corked) {
    if (!_loop)
        return;
    LoopLock lock(_loop);
    if (_stream && pa_stream_get_state(_stream) == PA_STREAM_READY) {
        if (pa_operation *op = pa_stream_cork(_stream, corked ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
    }
}

void PulseOutput::flush() {
    if (!_loop)
        return;
    LoopLock lock(_loop);
    if (_stream && pa_stream_get_state(_stream) == PA_STREAM_READY) {
        if (pa_operation *op = pa_stream_flush(_stream, nullptr, nullptr))
            pa_operation_unref(op);
    }
}

void PulseOutput::setRole(const QString &role) {
    {
        std::lock_guard roleGuard(_roleMutex);
        if (_role == role)
            return;
        _role = role;
    }
    if (!_loop)
        return;
    LoopLock lock(_loop);
    if (_stream && pa_stream_get_state(_stream) == PA_STREAM_READY) {
        pa_proplist *props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, role.toUtf8().constData());
        if (pa_operation *op = pa_stream_proplist_update(_stream, PA_UPDATE_REPLACE, props, nullptr, nullptr))
            pa_operation_unref(op);
        pa_proplist_free(props);
    }
}

QString PulseOutput::role() const {
    std::lock_guard roleGuard(_roleMutex);
    return _role;
}

// Runs with the loop lock held.
void PulseOutput::querySink() {
    if (!_stream || pa_stream_get_state(_stream) != PA_STREAM_READY)
        return;
    const std::uint32_t sink = pa_stream_get_device_index(_stream);
    if (sink == PA_INVALID_INDEX)
        return;
    pa_operation *op = pa_context_get_sink_info_by_index(
        _context, sink,
        [](pa_context *, const pa_sink_info *info, int eol, void *self) {
            if (eol || !info)
                return;
            Q_EMIT static_cast<PulseOutput *>(self)->sinkObserved(describeSink(*info));
        },
        this);
    if (op)
        pa_operation_unref(op);
}

void PulseOutput::onContextState(pa_context *c, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    const pa_context_state_t state = pa_context_get_state(c);
    if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) &&
        output->_open.exchange(false, std::memory_order_acq_rel)) {
        qCDebug(lcAudio, "Sound server connection lost: %s", pa_strerror(pa_context_errno(c)));
        Q_EMIT output->connectionLost();
    }
    pa_threaded_mainloop_signal(output->_loop, 0);
}

void PulseOutput::onStreamState(pa_stream *s, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) &&
        output->_open.exchange(false, std::memory_order_acq_rel)) {
        qCDebug(lcAudio, "Playback stream ended by the server");
        Q_EMIT output->connectionLost();
    }
    pa_threaded_mainloop_signal(output->_loop, 0);
}

void PulseOutput::onWrite(pa_stream *s, std::size_t bytes, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    constexpr std::size_t frameBytes = channels * sizeof(float);
    while (bytes >= frameBytes) {
        void *data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(s, &data, &size) < 0 || !data)
            return;
        size -= size % frameBytes;
        if (size == 0) {
            pa_stream_cancel_write(s);
            return;
        }
        std::memset(data, 0, size);
        if (output->_renderer)
            output->_renderer(static_cast<float *>(data), static_cast<int>(size / frameBytes));
        if (pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= std::min(size, bytes);
    }
}

void PulseOutput::onEvent(pa_stream *, const char *name, pa_proplist *, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_CORK) == 0)
        Q_EMIT output->corkRequested();
    else if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_UNCORK) == 0)
        Q_EMIT output->uncorkRequested();
}

void PulseOutput::onMoved(pa_stream *, void *self) {
    static_cast<PulseOutput *>(self)->querySink();
}

void PulseOutput::onSubscription(pa_context *, int type, std::uint32_t index, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SINK || kind != PA_SUBSCRIPTION_EVENT_CHANGE || !output->_stream)
        return;
    if (pa_stream_get_state(output->_stream) == PA_STREAM_READY &&
        pa_stream_get_device_index(output->_stream) == index)
        output->querySink();
}

} // namespace orvelle::platform
