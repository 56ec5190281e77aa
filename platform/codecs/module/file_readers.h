#pragma once

#include "platform/codecs/codecs.h"

namespace orvelle::platform::codecs {

// The readers behind MetadataReader: TagLib for the containers it knows, FFmpeg's demuxer for the
// rest the player can decode.
[[nodiscard]] std::optional<Reading> durationFromTagLib(const QString &path);
[[nodiscard]] std::optional<Reading> durationFromDemuxer(const QString &path);
[[nodiscard]] Tags tagsOf(const QString &path);

} // namespace orvelle::platform::codecs
