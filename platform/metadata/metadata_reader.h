#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace orvelle::platform {

// A file that cannot be read as audio: missing, not a regular file, unreadable or of a kind the
// reader does not know.
class MetadataException : public std::runtime_error {
public:
    explicit MetadataException(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};

// Reads the playing time stored in an audio file's headers (MP3 with ID3v2 and Xing/VBRI frames,
// FLAC, MP4/M4A, Ogg Vorbis/Opus/FLAC, WAV and the other containers TagLib knows); for a file TagLib
// cannot read, FFmpeg's demuxer gives it (WebM, Matroska and the rest the player can decode).
// Synchronous: it reads headers and at most a few packets.
class MetadataReader {
public:
    // The duration in milliseconds; nullopt when the file is audio but carries no duration.
    // Throws MetadataException when the file is missing, unreadable or recognised as audio by neither
    // reader.
    [[nodiscard]] static std::optional<std::chrono::milliseconds> duration(const QString &path);
    // Whether the file holds an audio stream the player's decoder knows (what it starts from when
    // a song plays). Reads the headers only; false for a missing or unreadable file.
    [[nodiscard]] static bool holdsAudio(const QString &path);
    // Why no file can be read as audio at all: the reason the module with the audio libraries
    // cannot be loaded. Nothing once it loads.
    [[nodiscard]] static std::optional<QString> readersMissing();

    // The title, artist and album a file's tags name; empty texts where it names none, all empty
    // for a file TagLib cannot read. Never throws.
    struct Tags {
        QString title;
        QString artist;
        QString album;
    };
    [[nodiscard]] static Tags tags(const QString &path);
};

} // namespace orvelle::platform
