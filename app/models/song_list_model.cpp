/*
 * Turns a whole new list of songs into row removals, insertions, moves and changes that a view can
 * follow. keysOf() gives each song a key that is unique within its list; setSongs() uses the keys
 * to drop old rows, then walks the new list from the top, and last reports changed content.
 * Afterwards _rows holds the new list in order, which data() and songs() read.
 */
#include "app/models/song_list_model.h"

#include <QSet>
#include <QVariantList>

namespace orvelle {

SongListModel::SongListModel(QObject *parent)
    : QAbstractListModel(parent) {}

// Ids a, b, a give the keys (a,0), (b,0), (a,1): the hash starts an id it has not seen at 0.
std::vector<SongListModel::Key> SongListModel::keysOf(const QList<Song> &songs) {
    std::vector<Key> keys;
    keys.reserve(size_t(songs.size()));
    QHash<QString, int> seen;
    for (const Song &song : songs)
        keys.emplace_back(song.id, seen[song.id]++);
    return keys;
}

void SongListModel::setSongs(const QList<Song> &songs) {
    const int before = count();
    const std::vector<Key> wanted = keysOf(songs);
    const QSet<Key> wantedSet(wanted.begin(), wanted.end());

    // Rows whose song is gone, in runs from the end so the indices ahead stay valid.
    for (int i = count() - 1; i >= 0;) {
        if (wantedSet.contains(_rows[size_t(i)].key)) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !wantedSet.contains(_rows[size_t(i)].key))
            --i;
        beginRemoveRows({}, i + 1, last);
        _rows.erase(_rows.begin() + (i + 1), _rows.begin() + (last + 1));
        endRemoveRows();
    }

    QSet<Key> kept;
    for (const Row &row : _rows)
        kept.insert(row.key);

    // Every row above `i` already holds its new song. Each step either finds the next song where
    // it belongs, moves it up from further down, or inserts the run of songs that are new.
    std::vector<bool> changed(size_t(songs.size()), false);
    // With rows A B C D and new songs C A E D, B is already gone here: C moves from row 1 to 0, A
    // stays, E is inserted at 2 and D stays.
    for (int i = 0; i < int(songs.size());) {
        const Key &key = wanted[size_t(i)];
        if (!kept.contains(key)) {
            int end = i + 1;
            while (end < int(songs.size()) && !kept.contains(wanted[size_t(end)]))
                ++end;
            beginInsertRows({}, i, end - 1);
            for (int k = i; k < end; ++k)
                _rows.insert(_rows.begin() + k, Row{wanted[size_t(k)], songs[k]});
            endInsertRows();
            i = end;
            continue;
        }
        if (_rows[size_t(i)].key != key) {
            int from = i + 1;
            // Needs no bound check: the key is in kept, keys are unique and the rows above i hold
            // earlier keys, so it must lie further down.
            while (_rows[size_t(from)].key != key)
                ++from;
            // Qt's destination is the index before which the row lands, counted before the move.
            beginMoveRows({}, from, from, {}, i);
            Row moved = std::move(_rows[size_t(from)]);
            _rows.erase(_rows.begin() + from);
            _rows.insert(_rows.begin() + i, std::move(moved));
            endMoveRows();
        }
        Row &row = _rows[size_t(i)];
        if (!(row.song == songs[i])) {
            row.song = songs[i];
            // Inserted rows are never marked, as their insertion already makes the view read them.
            changed[size_t(i)] = true;
        }
        ++i;
    }

    // One signal per run of marked rows: marks at 1, 2 and 4 give the ranges 1 to 2 and 4 to 4.
    for (int i = 0; i < int(changed.size());) {
        if (!changed[size_t(i)]) {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 < int(changed.size()) && changed[size_t(end + 1)])
            ++end;
        Q_EMIT dataChanged(index(i), index(end));
        i = end + 1;
    }
    // Replacing songs with the same number of others emits no countChanged.
    if (count() != before)
        Q_EMIT countChanged();
}

QList<Song> SongListModel::songs() const {
    QList<Song> out;
    out.reserve(qsizetype(_rows.size()));
    for (const Row &row : _rows)
        out.append(row.song);
    return out;
}

int SongListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant SongListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Song &song = _rows[size_t(index.row())].song;
    switch (role) {
    case SongIdRole:
        return song.id;
    case TitleRole:
    case Qt::DisplayRole:
        return song.title;
    case ArtistRole:
        return song.artist;
    case AlbumRole:
        return song.album;
    case AlbumIdRole:
        return song.albumId;
    case SongFilesRole: {
        QVariantList files;
        files.reserve(song.songFiles.size());
        // Each file is wrapped in its own variant, so the role yields a list of files rather than
        // one opaque value.
        for (const RemoteFile &file : song.songFiles)
            files.append(QVariant::fromValue(file));
        return files;
    }
    case SongRole:
        return QVariant::fromValue(song);
    default:
        return {};
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const {
    return {{SongIdRole, "songId"}, {TitleRole, "title"},     {ArtistRole, "artist"},
            {AlbumRole, "album"},   {AlbumIdRole, "albumId"}, {SongFilesRole, "songFiles"},
            {SongRole, "song"}};
}

} // namespace orvelle
