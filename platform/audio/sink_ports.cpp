/*
 * Copies what headphone detection needs out of PulseAudio's record, so the result does not depend
 * on the record's lifetime.
 */
#include "platform/audio/sink_ports.h"

#include <pulse/introspect.h>

namespace orvelle::platform {

SinkDescription describeSink(const pa_sink_info &info) {
    SinkDescription sink;
    sink.sinkName = QString::fromUtf8(info.name ? info.name : "");
    const pa_sink_port_info *port = info.active_port;
    // Headphones stays false here, so HeadphoneWatch treats a move from headphones to a portless
    // sink as leaving them.
    if (!port)
        return sink;
    sink.portName = QString::fromUtf8(port->name ? port->name : "");
    bool headphoneType =
        port->type == PA_DEVICE_PORT_TYPE_HEADPHONES || port->type == PA_DEVICE_PORT_TYPE_HEADSET;
    if (port->type == PA_DEVICE_PORT_TYPE_UNKNOWN) {
        headphoneType = sink.portName.contains(QLatin1String("headphone"), Qt::CaseInsensitive) ||
                        sink.portName.contains(QLatin1String("headset"), Qt::CaseInsensitive);
    }
    // Unknown availability still counts as plugged in, since some jacks cannot report their state.
    sink.headphones = headphoneType && port->available != PA_PORT_AVAILABLE_NO;
    return sink;
}

} // namespace orvelle::platform
