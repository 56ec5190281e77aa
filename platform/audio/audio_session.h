#pragma once

#include "platform/audio/sink_ports.h"

#include <QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvelle::platform {

class PulseOutput;

enum class AudioInterruptionType {
    pause,   // others need the output: stop playing
    duck,    // others may play along more quietly
    unknown, // the platform did not say
};

// How the program wants its sound treated. The mobile-style fields are kept for completeness and
// have no effect here; the stream role is what the desktop sound server acts on.
struct AudioSessionConfiguration {
    QString category = QStringLiteral("playback");
    QString mode = QStringLiteral("default");
    QString contentType = QStringLiteral("music");
    QString usage = QStringLiteral("media");
    int flags = 0;
    bool transientFocus = false;
    QString streamRole = QStringLiteral("music");

    static AudioSessionConfiguration music() { return {}; }
};

// The process's audio session: its stream role and the events that concern the program's sound.
// Events arrive on the thread the session lives in.
class AudioSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<void> configure(AudioSessionConfiguration configuration) = 0;
    // True when the session is in the asked state afterwards.
    virtual QCoro::Task<bool> setActive(bool active) = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    [[nodiscard]] virtual std::optional<AudioSessionConfiguration> configuration() const = 0;

Q_SIGNALS:
    // The same kind of event starts (begin) and ends an interruption.
    void interruptionEvent(bool begin, orvelle::platform::AudioInterruptionType type);
    // Sound is about to come out of loudspeakers where it came out of headphones.
    void becomingNoisy();
};

// The session over PulseAudio. A cork request for our stream (module-role-cork sends one when a
// phone stream starts) begins a pause interruption and the uncork request ends it; servers that
// send none (PipeWire by default) simply never interrupt. Sound leaving headphones (port switched,
// jack pulled, stream moved to another sink) is becoming noisy.
class PulseAudioSession : public AudioSession {
    Q_OBJECT

public:
    explicit PulseAudioSession(std::shared_ptr<PulseOutput> output, QObject *parent = nullptr);
    ~PulseAudioSession() override;

    QCoro::Task<void> configure(AudioSessionConfiguration configuration) override;
    QCoro::Task<bool> setActive(bool active) override;
    [[nodiscard]] bool isActive() const override { return _active; }
    [[nodiscard]] std::optional<AudioSessionConfiguration> configuration() const override {
        return _configuration;
    }

private:
    void onSink(const SinkDescription &sink);

    std::shared_ptr<PulseOutput> _output;
    std::optional<AudioSessionConfiguration> _configuration;
    HeadphoneWatch _headphones;
    bool _active = false;
};

} // namespace orvelle::platform

Q_DECLARE_METATYPE(orvelle::platform::AudioInterruptionType)
