#pragma once

#include "app/model/song.h"
#include "platform/media_session/playback_state.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace orvelle {

// The play queue as kept across runs: its songs in play order with their places in the list they
// came from, the current entry, shuffle, repeat and the position in the current song.
struct SavedQueue {
    QList<Song> songs;
    QList<int> listPositions;
    int index = -1;
    bool shuffle = false;
    platform::RepeatMode repeatMode = platform::RepeatMode::none;
    std::chrono::milliseconds position{0};

    [[nodiscard]] QByteArray encode() const;
    // Nullopt for anything that is not a queue this program wrote; the reason goes to `error`.
    [[nodiscard]] static std::optional<SavedQueue> decode(const QByteArray &bytes, QString *error = nullptr);

    // Leaves out the songs whose first file is not on disk; the current entry moves to the next one
    // kept when its own file is gone, and the position then starts from zero. Reads the disk.
    void dropMissing();

    // Where the queue is kept.
    [[nodiscard]] static QString path();
    // Replaces the file at `path` whole (written aside, then renamed); the error text, or empty.
    [[nodiscard]] static QString write(const QString &path, const QByteArray &bytes);
};

} // namespace orvelle
