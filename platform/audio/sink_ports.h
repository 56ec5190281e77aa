#pragma once

#include <QMetaType>
#include <QString>

struct pa_sink_info;

namespace orvelle::platform {

// What the sink that carries our sound is playing into, as far as headphone detection cares.
struct SinkDescription {
    QString sinkName;
    QString portName; // empty when the sink has no ports (virtual sinks)
    bool headphones = false;
};

// Reads a PulseAudio sink record. The active port counts as headphones when its type says
// headphones or headset (or, for servers that leave the type unknown, its name does) and its jack
// is not reported unplugged.
[[nodiscard]] SinkDescription describeSink(const pa_sink_info &info);

// Follows the successive sinks and ports our stream plays into and tells when sound leaves
// headphones: the port was switched, the jack pulled, or the stream moved to another sink.
class HeadphoneWatch {
public:
    // True exactly when the previous observation was headphones and this one is not.
    bool observe(const SinkDescription &sink) {
        const bool left = _onHeadphones && !sink.headphones;
        _onHeadphones = sink.headphones;
        return left;
    }
    [[nodiscard]] bool onHeadphones() const { return _onHeadphones; }

private:
    bool _onHeadphones = false;
};

} // namespace orvelle::platform

Q_DECLARE_METATYPE(orvelle::platform::SinkDescription)
