#pragma once

#include "app/models/song_list_model.h"

#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// A song whose file is on disk, as the downloaded-songs page lists it.
struct DownloadedSong {
    Song song;
    // The playlist it was downloaded from; empty when unknown.
    QString playlistId;
    qint64 size = 0;
    // False for a file that has no record (downloaded before records were kept): its texts come
    // from the file's name and tags.
    bool recorded = true;
};

// The downloaded songs for a list view: the song list's rows, each with its file's size.
class DownloadedSongModel : public SongListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the downloaded songs")

public:
    enum Role {
        SizeRole = SongListModel::SongRole + 1,
        SizeTextRole,
        PlaylistIdRole,
        RecordedRole,
    };
    Q_ENUM(Role)

    explicit DownloadedSongModel(QObject *parent = nullptr);

    void setEntries(const QList<DownloadedSong> &entries);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    // By file id: a song's first file is the one on disk.
    QHash<QString, DownloadedSong> _byFile;
};

} // namespace orvelle
