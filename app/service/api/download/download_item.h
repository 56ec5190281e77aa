#pragma once

#include "app/model/remote_file.h"
#include "app/model/song.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// One file in the download queue, from its tap until it is on disk or cancelled; a failed one stays
// until it is tried again or cancelled. A tile binds to the item of its file.
class DownloadItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the download queue")
    Q_PROPERTY(QString fileId READ fileId CONSTANT)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // A number in [0, 1] while running with a known size; undefined otherwise.
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY progressChanged)

public:
    enum class Status { Queued, Running, Failed };
    Q_ENUM(Status)

    DownloadItem(RemoteFile file, Song song, QString playlistId, QObject *parent = nullptr)
        : QObject(parent)
        , _file(std::move(file))
        , _song(std::move(song))
        , _playlistId(std::move(playlistId)) {}

    [[nodiscard]] QString fileId() const { return _file.id; }
    [[nodiscard]] const RemoteFile &file() const { return _file; }
    [[nodiscard]] const Song &song() const { return _song; }
    [[nodiscard]] const QString &playlistId() const { return _playlistId; }
    [[nodiscard]] Status status() const { return _status; }
    [[nodiscard]] QVariant progressValue() const { return _progress < 0 ? QVariant() : QVariant(_progress); }
    // The fraction done, 0 while the size is unknown: for sums over several files.
    [[nodiscard]] double fraction() const { return _progress < 0 ? 0.0 : _progress; }

    void setStatus(Status status) {
        if (status == _status)
            return;
        _status = status;
        if (status != Status::Running)
            setProgress(-1);
        Q_EMIT statusChanged();
    }
    // A negative value: the size is not known.
    void setProgress(double progress) {
        if (progress == _progress)
            return;
        _progress = progress;
        Q_EMIT progressChanged();
    }

Q_SIGNALS:
    void statusChanged();
    void progressChanged();

private:
    RemoteFile _file;
    Song _song;
    QString _playlistId;
    Status _status = Status::Queued;
    double _progress = -1;
};

// The files of one "Download All", for the playlist's header: how many are on disk, how many
// were asked for, and how far the whole has come. Goes once none waits or runs.
class DownloadBatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the download queue")
    Q_PROPERTY(QString playlistId READ playlistId CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int finished READ finished NOTIFY changed)
    Q_PROPERTY(int failed READ failed NOTIFY changed)
    // In [0, 1]: finished files count whole, running ones by their part.
    Q_PROPERTY(double progress READ progress NOTIFY changed)

public:
    explicit DownloadBatch(QString playlistId, QObject *parent = nullptr)
        : QObject(parent)
        , _playlistId(std::move(playlistId)) {}

    [[nodiscard]] const QString &playlistId() const { return _playlistId; }
    [[nodiscard]] int total() const { return _total; }
    [[nodiscard]] int finished() const { return _finished; }
    [[nodiscard]] int failed() const { return _failed; }
    [[nodiscard]] double progress() const { return _progress; }

    void update(int total, int finished, int failed, double progress) {
        if (total == _total && finished == _finished && failed == _failed && progress == _progress)
            return;
        _total = total;
        _finished = finished;
        _failed = failed;
        _progress = progress;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QString _playlistId;
    int _total = 0;
    int _finished = 0;
    int _failed = 0;
    double _progress = 0;
};

} // namespace orvelle
