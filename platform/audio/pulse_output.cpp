#include "platform/audio/pulse_output.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <chrono>
#include <cstring>
#include <pulse/pulseaudio.h>

namespace orvelle::platform {

namespace {

// Seconds of sound at the server, asked for more than a second at a time: the server mixes from
// its own buffer and wakes us rarely. Its sink is left a fifth of a second of it (tlength less
// twice minreq): enough for the server to sleep between rounds, short enough that the sound stays
// near real time on sinks that cannot rewind. Cork, flush and volume changes rewind the rest.
// Playback starts, and restarts after an underrun, once a tenth of a second is there.
constexpr pa_usec_t bufferUs = 3 * PA_USEC_PER_SEC;
constexpr pa_usec_t requestUs = 1400 * PA_USEC_PER_MSEC;
constexpr pa_usec_t prebufUs = 100 * PA_USEC_PER_MSEC;
// Timing info corrects the heard position for the drift between the sound card's clock and ours,
// which is tiny; it is asked for after every change of state and otherwise this seldom.
constexpr std::int64_t timingRefreshNs = 5'000'000'000;
// Answers spoiled by a flush or cork sent meanwhile are asked for again, this many times in a row.
constexpr int maxTimingRetries = 8;
constexpr std::size_t frameBytes = PulseOutput::channels * sizeof(float);

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

} // namespace

QFuture<QString> PulseOutput::openInBackground(std::shared_ptr<PulseOutput> output) {
    return QtConcurrent::run([output = std::move(output)]() -> QString {
        try {
            output->open();
            return {};
        } catch (const AudioOutputError &e) {
            return QString::fromUtf8(e.what());
        }
    });
}

PulseOutput::PulseOutput()
    : _baseVolume(std::make_unique<pa_cvolume>())
    , _role(QString::fromLatin1(defaultRole)) {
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
        freezeClockLocked();
        _corked = true;
        _haveBaseVolume = false;
        _starved.store(false, std::memory_order_release);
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
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(bufferUs, &sampleSpec));
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(requestUs, &sampleSpec));
    attr.prebuf = static_cast<std::uint32_t>(pa_usec_to_bytes(prebufUs, &sampleSpec));
    // Timing is asked for explicitly (see requestTimingLocked): automatic updates would keep a
    // timer running even while the stream is corked. Not monotonic, because a cork rewinds the
    // server to what was really heard.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_NOT_MONOTONIC);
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
    _corked = true;
    _open.store(true, std::memory_order_release);
    querySink();
    applyVolumeLocked();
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
    if (_stream && pa_stream_get_state(_stream) == PA_STREAM_READY)
        corkLocked(corked);
}

void PulseOutput::flush() {
    if (!_loop)
        return;
    LoopLock lock(_loop);
    if (_stream && pa_stream_get_state(_stream) == PA_STREAM_READY) {
        if (pa_operation *op = pa_stream_flush(_stream, nullptr, nullptr))
            pa_operation_unref(op);
        _timingAfterWrite = true;
    }
}

void PulseOutput::restart() {
    if (!_loop)
        return;
    LoopLock lock(_loop);
    if (!_stream || pa_stream_get_state(_stream) != PA_STREAM_READY)
        return;
    // A flush alone would let the server play out what it has already mixed; the cork makes it
    // rewind that first.
    corkLocked(true);
    if (pa_operation *op = pa_stream_flush(_stream, nullptr, nullptr))
        pa_operation_unref(op);
    corkLocked(false);
}

// Runs with the loop lock held.
void PulseOutput::corkLocked(bool corked) {
    if (corked)
        freezeClockLocked();
    if (pa_operation *op = pa_stream_cork(_stream, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
    _corked = corked;
    requestTimingLocked();
    _timingAfterWrite = !corked;
}

void PulseOutput::pump() {
    if (!_loop || !_starved.load(std::memory_order_acquire))
        return;
    LoopLock lock(_loop);
    if (_stream && pa_stream_get_state(_stream) == PA_STREAM_READY)
        writeLocked(pa_stream_writable_size(_stream));
}

void PulseOutput::setVolume(double linear) {
    if (!_loop) {
        std::lock_guard openGuard(_openMutex);
        if (!_loop) {
            _volume = linear;
            return;
        }
    }
    LoopLock lock(_loop);
    _volume = linear;
    applyVolumeLocked();
}

// Runs with the loop lock held.
void PulseOutput::applyVolumeLocked() {
    if (!_stream || pa_stream_get_state(_stream) != PA_STREAM_READY)
        return;
    if (_volume >= 1.0 && !_haveBaseVolume)
        return; // never touched: the server's (and the user's) volume stands
    const std::uint32_t index = pa_stream_get_index(_stream);
    if (!_haveBaseVolume) {
        struct Query {
            PulseOutput *self;
            pa_cvolume volume{};
            bool found = false;
        } query{this};
        waitForOperation(pa_context_get_sink_input_info(
            _context, index,
            [](pa_context *, const pa_sink_input_info *info, int eol, void *data) {
                auto *q = static_cast<Query *>(data);
                if (!eol && info) {
                    q->volume = info->volume;
                    q->found = true;
                }
                pa_threaded_mainloop_signal(q->self->_loop, 0);
            },
            &query));
        if (!query.found)
            return;
        *_baseVolume = query.volume;
        _haveBaseVolume = true;
    }
    pa_cvolume volume = *_baseVolume;
    const pa_volume_t factor = pa_sw_volume_from_linear(std::clamp(_volume, 0.0, 1.0));
    for (std::uint8_t c = 0; c < volume.channels; ++c)
        volume.values[c] = pa_sw_volume_multiply(volume.values[c], factor);
    if (pa_operation *op = pa_context_set_sink_input_volume(_context, index, &volume, nullptr, nullptr))
        pa_operation_unref(op);
    if (_volume >= 1.0)
        _haveBaseVolume = false; // back where the user had it; read it afresh next time
}

std::int64_t PulseOutput::heardFrame(std::int64_t ns) const {
    const Clock clock = _clock.read();
    std::int64_t heard = clock.heard;
    if (clock.advancing && ns > clock.ns)
        heard += (ns - clock.ns) * _rate.load(std::memory_order_relaxed) / 1'000'000'000;
    return std::min(heard, writtenFrames());
}

// Runs with the loop lock held: stops the heard position where it is now, until the server says
// where it really stopped.
void PulseOutput::freezeClockLocked() {
    const std::int64_t now = steadyNs();
    _clock.write({heardFrame(now), now, false});
}

// Runs with the loop lock held.
void PulseOutput::requestTimingLocked() {
    if (!_stream || pa_stream_get_state(_stream) != PA_STREAM_READY)
        return;
    _lastTimingNs = steadyNs();
    if (pa_operation *op = pa_stream_update_timing_info(_stream, &PulseOutput::onTiming, this))
        pa_operation_unref(op);
}

void PulseOutput::onTiming(pa_stream *s, int success, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    if (!success || s != output->_stream)
        return;
    const pa_timing_info *info = pa_stream_get_timing_info(s);
    if (!info)
        return;
    if (info->write_index_corrupt || info->read_index_corrupt) {
        // A flush or cork overtook the question: ask again, or the position would stand still
        // until the next periodic answer.
        if (++output->_timingRetries <= maxTimingRetries)
            output->requestTimingLocked();
        return;
    }
    output->_timingRetries = 0;
    // As the server counts: its read index, less what its sink holds before the loudspeaker while
    // the stream runs (a corked stream had the sink rewind to what was heard).
    const std::int64_t rate = output->_rate.load(std::memory_order_relaxed);
    std::int64_t streamHeard = info->read_index / std::int64_t(frameBytes);
    if (!output->_corked) {
        const auto ahead = std::int64_t(info->sink_usec) - std::int64_t(info->transport_usec);
        streamHeard -= std::max<std::int64_t>(ahead, 0) * rate / 1'000'000;
    }
    // The server counts from the stream's start and moves its write index back on a flush; our
    // count only grows. Their difference maps one onto the other.
    const std::int64_t offset = info->write_index / std::int64_t(frameBytes) - output->_written;
    const std::int64_t heard = streamHeard - offset;
    // Not `playing`: the server clears it until its sink has taken the first frames, which would
    // hold the position still until the next answer. It runs while uncorked, and never past what
    // was written.
    output->_clock.write({heard, steadyNs(), !output->_corked});
}

// Runs with the loop lock held, on the PulseAudio thread or in pump().
void PulseOutput::writeLocked(std::size_t bytes) {
    // Counted as starved while the renderer runs. A renderer that hands blocks back wakes the
    // engine's thread, whose pump() must then see that this write may come up short and wait for
    // it on the loop lock: read before the end of this write, the old "not starved" would let that
    // thread sleep with sound decoded while the server, its request cancelled, asks for nothing.
    const bool before = _starved.exchange(true, std::memory_order_acq_rel);
    bool starved = false;
    bool wrote = false;
    while (bytes >= frameBytes) {
        void *data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(_stream, &data, &size) < 0 || !data) {
            _starved.store(before, std::memory_order_release);
            return;
        }
        size = std::min(size, bytes);
        size -= size % frameBytes;
        if (size == 0) {
            pa_stream_cancel_write(_stream);
            _starved.store(before, std::memory_order_release);
            return;
        }
        std::memset(data, 0, size);
        const int frames = static_cast<int>(size / frameBytes);
        const int produced =
            _renderer ? std::clamp(_renderer(static_cast<float *>(data), frames, _written), 0, frames) : 0;
        if (produced == 0) {
            pa_stream_cancel_write(_stream);
            starved = true;
            break;
        }
        if (pa_stream_write(_stream, data, std::size_t(produced) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) <
            0) {
            _starved.store(before, std::memory_order_release);
            return;
        }
        wrote = true;
        _written += produced;
        _writtenShared.store(_written, std::memory_order_release);
        bytes -= std::size_t(produced) * frameBytes;
        if (produced < frames) {
            starved = true;
            break;
        }
    }
    _starved.store(starved, std::memory_order_release);
    if (_timingAfterWrite && wrote) {
        _timingAfterWrite = false;
        requestTimingLocked();
    } else if (!_corked && steadyNs() - _lastTimingNs > timingRefreshNs) {
        requestTimingLocked();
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
        output->freezeClockLocked(); // nothing is heard until a new stream plays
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
        output->freezeClockLocked();
        Q_EMIT output->connectionLost();
    }
    pa_threaded_mainloop_signal(output->_loop, 0);
}

void PulseOutput::onWrite(pa_stream *s, std::size_t bytes, void *self) {
    auto *output = static_cast<PulseOutput *>(self);
    if (s == output->_stream)
        output->writeLocked(bytes);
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
