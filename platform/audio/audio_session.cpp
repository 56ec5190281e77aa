#include "platform/audio/audio_session.h"

#include "platform/audio/pulse_output.h"
#include "platform/logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvelle::platform {

PulseAudioSession::PulseAudioSession(std::shared_ptr<PulseOutput> output, QObject *parent)
    : AudioSession(parent)
    , _output(std::move(output)) {
    qRegisterMetaType<AudioInterruptionType>();
    // The output emits from the PulseAudio thread. With this session as context object the lambda
    // is queued to the session's own thread, and is dropped once the session is destroyed.
    connect(_output.get(), &PulseOutput::corkRequested, this,
            [this] { Q_EMIT interruptionEvent(true, AudioInterruptionType::pause); });
    connect(_output.get(), &PulseOutput::uncorkRequested, this,
            [this] { Q_EMIT interruptionEvent(false, AudioInterruptionType::pause); });
    connect(_output.get(), &PulseOutput::sinkObserved, this, &PulseAudioSession::onSink);
}

PulseAudioSession::~PulseAudioSession() = default;

void PulseAudioSession::onSink(const SinkDescription &sink) {
    if (_headphones.observe(sink))
        Q_EMIT becomingNoisy();
}

QCoro::Task<void> PulseAudioSession::configure(AudioSessionConfiguration configuration) {
    QPointer<PulseAudioSession> self(this);
    // A copy of the pointer keeps the output alive for the worker even if the session is destroyed
    // meanwhile.
    std::shared_ptr<PulseOutput> output = _output;
    const QString role = configuration.streamRole.isEmpty() ? QString::fromLatin1(PulseOutput::defaultRole)
                                                            : configuration.streamRole;
    // Renaming the role of an open stream takes the sound server's lock: not on the UI thread.
    QFuture<void> renamed = QtConcurrent::run([output, role] { output->setRole(role); });
    co_await renamed;
    // Stored only after the role was handed over, so until then configuration() returns the
    // previous value.
    if (self)
        _configuration = std::move(configuration);
}

QCoro::Task<bool> PulseAudioSession::setActive(bool active) {
    QPointer<PulseAudioSession> self(this);
    if (!active) {
        // Nothing to give back on the desktop: the stream simply stops when nothing plays.
        _active = false;
        co_return true;
    }
    std::shared_ptr<PulseOutput> output = _output;
    QFuture<QString> opened = PulseOutput::openInBackground(output);
    // The future is awaited as a named value: GCC 12 mishandles temporaries inside co_await.
    const QString failure = co_await opened;
    if (!self)
        co_return false;
    if (!failure.isEmpty()) {
        qCDebug(lcAudio, "Audio session not activated: %s", qPrintable(failure));
        _active = false;
        co_return false;
    }
    _active = true;
    co_return true;
}

} // namespace orvelle::platform
