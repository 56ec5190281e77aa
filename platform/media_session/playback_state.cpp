/*
 * Builds five stock buttons for the media controls and reads two answers out of a playback record,
 * where the song stands at a given moment and whether a button for an action is shown, without
 * changing the record.
 */
#include "platform/media_session/playback_state.h"

#include <algorithm>

namespace orvelle::platform {

MediaControl MediaControl::skipToPrevious() {
    return {QStringLiteral("drawable/audio_service_skip_previous"), QStringLiteral("Previous"),
            MediaAction::skipToPrevious};
}

MediaControl MediaControl::pause() {
    return {QStringLiteral("drawable/audio_service_pause"), QStringLiteral("Pause"), MediaAction::pause};
}

MediaControl MediaControl::play() {
    return {QStringLiteral("drawable/audio_service_play_arrow"), QStringLiteral("Play"), MediaAction::play};
}

MediaControl MediaControl::stop() {
    return {QStringLiteral("drawable/audio_service_stop"), QStringLiteral("Stop"), MediaAction::stop};
}

MediaControl MediaControl::skipToNext() {
    return {QStringLiteral("drawable/audio_service_skip_next"), QStringLiteral("Next"),
            MediaAction::skipToNext};
}

std::chrono::milliseconds PlaybackState::positionAt(Clock::time_point now) const {
    std::chrono::milliseconds position = updatePosition;
    if (playing && processingState == ProcessingState::ready) {
        // At 1.5 speed, a record made at 10000 ms and asked 2000 ms later gives 10000 + 3000 =
        // 13000 ms.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - updateTime);
        const double scaled = static_cast<double>(elapsed.count()) * speed;
        // A moment before updateTime, or a negative speed, adds nothing instead of moving the
        // position back.
        position += std::chrono::milliseconds(std::max<qint64>(0, static_cast<qint64>(scaled)));
    }
    position = std::max(position, std::chrono::milliseconds::zero());
    // A length of zero counts as unknown; taken as a bound it would pin the position to 0.
    if (length && length->count() > 0)
        position = std::min(position, *length);
    return position;
}

// Searches the buttons alone, so an action found only in systemActions gives false.
bool PlaybackState::hasControl(MediaAction action) const {
    return std::any_of(controls.cbegin(), controls.cend(),
                       [action](const MediaControl &c) { return c.action == action; });
}

} // namespace orvelle::platform
