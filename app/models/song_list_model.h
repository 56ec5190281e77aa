#pragma once

#include "app/model/song.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

namespace orvelle {

// A list of songs for a list view: a playlist's songs, search results, and any other list of songs.
// Its owner hands it each new list whole; rows are matched by song identity and inserted, removed,
// moved or changed in place, never reset, so delegates, focus and the scroll position survive a
// reload. Knows nothing of where the songs come from.
class SongListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the holder of its songs")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // One role per field a row shows, and the whole Song for actions on it.
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        AlbumRole,
        AlbumIdRole,
        SongFilesRole,
        SongRole,
    };
    Q_ENUM(Role)

    explicit SongListModel(QObject *parent = nullptr);

    // The same id twice is two rows: the n-th row of an id is matched with the n-th row of that
    // id in the new list.
    void setSongs(const QList<Song> &songs);
    [[nodiscard]] QList<Song> songs() const;
    [[nodiscard]] const Song &at(int row) const { return _rows[size_t(row)].song; }
    [[nodiscard]] int count() const { return int(_rows.size()); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    // A song's id and how many rows with that id come before it.
    using Key = std::pair<QString, int>;
    struct Row {
        Key key;
        Song song;
    };

    [[nodiscard]] static std::vector<Key> keysOf(const QList<Song> &songs);

    std::vector<Row> _rows;
};

} // namespace orvelle
