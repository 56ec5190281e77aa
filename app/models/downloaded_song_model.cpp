/*
 * Extends a song list with download details for each row. setEntries passes the songs to the base
 * list and keeps the full entries in a hash, keyed by the id of a song's first file. data() goes
 * from row to song to entry through that same id, so both must pick the same file.
 */
#include "app/models/downloaded_song_model.h"

#include <QLocale>

namespace orvelle {

DownloadedSongModel::DownloadedSongModel(QObject *parent)
    : SongListModel(parent) {}

void DownloadedSongModel::setEntries(const QList<DownloadedSong> &entries) {
    QList<Song> songs;
    songs.reserve(entries.size());
    _byFile.clear();
    for (const DownloadedSong &entry : entries) {
        songs.append(entry.song);
        // A song without files is still listed, but its added roles yield an empty value. When two
        // entries share a first file id, the later one wins.
        if (!entry.song.songFiles.isEmpty())
            _byFile.insert(entry.song.songFiles.first().id, entry);
    }
    // The sizes are read before the rows change, so rows that only grew report it below.
    setSongs(songs);
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1),
                           {SizeRole, SizeTextRole, PlaylistIdRole, RecordedRole});
}

QVariant DownloadedSongModel::data(const QModelIndex &index, int role) const {
    // The added roles must be numbered from SizeRole up, or the base model would answer them.
    if (role < SizeRole)
        return SongListModel::data(index, role);
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Song &song = at(index.row());
    if (song.songFiles.isEmpty())
        return {};
    const auto it = _byFile.constFind(song.songFiles.first().id);
    if (it == _byFile.constEnd())
        return {};
    switch (role) {
    case SizeRole:
        return it->size;
    case SizeTextRole:
        // SI units step by 1000, so 1500000 bytes read "1.5 MB" in an English locale.
        return QLocale().formattedDataSize(it->size, 1, QLocale::DataSizeSIFormat);
    case PlaylistIdRole:
        return it->playlistId;
    case RecordedRole:
        return it->recorded;
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadedSongModel::roleNames() const {
    QHash<int, QByteArray> roles = SongListModel::roleNames();
    roles.insert(SizeRole, "size");
    roles.insert(SizeTextRole, "sizeText");
    roles.insert(PlaylistIdRole, "playlistId");
    roles.insert(RecordedRole, "recorded");
    return roles;
}

} // namespace orvelle
