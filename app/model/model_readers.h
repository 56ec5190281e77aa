#pragma once

#include "app/model/playlist_folder.h"
#include "app/util/errors.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace orvelle {

// Readers of whole server answers, straight from the bytes. The error's text is what the answer's
// fault reads like: "Invalid JSON: …" for bytes that are not JSON, the shape rule broken otherwise
// (the same texts as QJsonDocument followed by the fromJson readers give).
//
// The large answers are read in one pass over the bytes; whatever that pass does not accept as it
// stands (a wrong shape, bad JSON, an escaped key, a number only Qt reads) is decided by the Qt
// reader instead, so both always agree.
[[nodiscard]] Result<PlaylistFolder> readLibraryTree(QByteArrayView json);
[[nodiscard]] Result<Playlist> readPlaylistContents(QByteArrayView json);
[[nodiscard]] Result<QList<Song>> readSearchResults(QByteArrayView json);

namespace detail {

// The two halves of each reader above, for tests and fuzzing: the single pass gives a value or
// nothing (never an error of its own), the Qt reader gives the value or the error.
[[nodiscard]] std::optional<PlaylistFolder> readLibraryTreeFast(QByteArrayView json);
[[nodiscard]] std::optional<Playlist> readPlaylistContentsFast(QByteArrayView json);
[[nodiscard]] std::optional<QList<Song>> readSearchResultsFast(QByteArrayView json);
[[nodiscard]] Result<PlaylistFolder> readLibraryTreeQt(QByteArrayView json);
[[nodiscard]] Result<Playlist> readPlaylistContentsQt(QByteArrayView json);
[[nodiscard]] Result<QList<Song>> readSearchResultsQt(QByteArrayView json);

} // namespace detail

} // namespace orvelle
