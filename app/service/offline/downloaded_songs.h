#pragma once

#include "app/model/song.h"
#include "app/models/downloaded_song_model.h"
#include "app/util/qml_singleton.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// Every song whose file is in the download folder. Each finished download leaves a record (the
// song as the server gave it, and the playlist it came from) in one index file, written whole
// and atomically; the folder itself decides what is listed: a record whose file is gone goes
// with it, and a file without a record is listed by its name and tags.
class DownloadedSongs : public QObject, public QmlSingleton<DownloadedSongs> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::DownloadedSongModel *songs READ songs CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY changed)
    // The total size as a short text ("12.4 MB").
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)

public:
    DownloadedSongs(QString indexPath, QString downloadDirectory, QObject *parent = nullptr);

    [[nodiscard]] DownloadedSongModel *songs() { return &_model; }
    [[nodiscard]] int count() const { return _model.count(); }
    [[nodiscard]] qint64 totalBytes() const { return _totalBytes; }
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] const QString &indexPath() const { return _indexPath; }

    // Reads the index, then looks through the folder off the event loop's thread.
    QCoro::Task<void> load();
    // A download of the song's first file finished; `playlistId` may be empty.
    void record(const Song &song, const QString &playlistId);
    // A file appeared or went without a song to tell (the written downloads and deletions).
    void fileChanged(const QString &fileId);

    Q_INVOKABLE void requestRecord(const orvelle::Song &song, const QString &playlistId);
    Q_INVOKABLE void requestRefresh();

    // The server's shape of a song, which Song::fromJson reads back.
    [[nodiscard]] static QJsonObject songToJson(const Song &song);

Q_SIGNALS:
    void changed();

private:
    struct Record {
        Song song;
        QString playlistId;
    };

    void readIndex();
    void writeIndex();
    // Lists the folder again; records whose file is gone are dropped.
    QCoro::Task<void> rescan();

    QString _indexPath;
    QString _directory;
    // By the file name on disk (id + "." + format of the song's first file), in recording order.
    QHash<QString, Record> _records;
    QStringList _order;
    DownloadedSongModel _model;
    qint64 _totalBytes = 0;
    bool _scanning = false;
    bool _scanAgain = false;
};

} // namespace orvelle
