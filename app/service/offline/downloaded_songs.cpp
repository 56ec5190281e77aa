/*
 * Lists the songs in the download folder by joining an index of recorded songs with what a scan of
 * the folder finds. Records are keyed by the name of the song's first file; _order keeps their
 * sequence and _records their content, and both must hold the same names. load() reads the index
 * and then scans; a new record is saved at once and followed by a scan. The folder is read on a
 * pool thread, and the result is merged into the model after the co_await, which also removes
 * records whose files are gone.
 */
#include "app/service/offline/downloaded_songs.h"

#include "app/util/detach.h"
#include "app/util/logging.h"
#include "platform/metadata/metadata_reader.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

#include <algorithm>

namespace orvelle {

namespace {

// readIndex() and writeIndex() share these keys. With another songsKey, an existing index would
// count as unreadable and be moved aside.
const QString songsKey = QStringLiteral("songs");
const QString songKey = QStringLiteral("song");
const QString playlistKey = QStringLiteral("playlistId");

// One file of the folder as the scan found it; tags only for files without a record.
struct FoundFile {
    QString name;
    qint64 size = 0;
    bool tagged = false;
    platform::MetadataReader::Tags tags;
};

// Runs on a pool thread, so it works on its arguments alone and touches no member of
// DownloadedSongs. Files come back in name order.
QList<FoundFile> scanFolder(const QString &directory, const QSet<QString> &recorded) {
    QList<FoundFile> out;
    const QFileInfoList infos = QDir(directory).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        // Transfers in progress (and their locks) are not songs yet.
        const QString name = info.fileName();
        if (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".lock")) ||
            info.isSymLink())
            continue;
        FoundFile found{name, info.size(), false, {}};
        // Tags mean opening the file, so they are read only where no record supplies the title and
        // artist.
        if (!recorded.contains(name)) {
            found.tags = platform::MetadataReader::tags(info.absoluteFilePath());
            found.tagged = true;
        }
        out.append(found);
    }
    return out;
}

// The key of a record. A song without files gives an empty name, which callers take as not
// recordable.
QString fileNameOf(const Song &song) {
    return song.songFiles.isEmpty() ? QString() : song.songFiles.first().fileName();
}

} // namespace

DownloadedSongs::DownloadedSongs(QString indexPath, QString downloadDirectory, QObject *parent)
    : QObject(parent)
    , _indexPath(std::move(indexPath))
    , _directory(std::move(downloadDirectory)) {}

QString DownloadedSongs::totalText() const {
    // SI units count in thousands: 12,345,678 bytes show as 12.3 MB in an English locale.
    return QLocale().formattedDataSize(_totalBytes, 1, QLocale::DataSizeSIFormat);
}

// readIndex() gives this object to Song::fromJson(), so the keys and the nesting, with the artist
// inside the album, must be what that function reads.
QJsonObject DownloadedSongs::songToJson(const Song &song) {
    QJsonArray files;
    for (const RemoteFile &file : song.songFiles)
        files.append(QJsonObject{{QStringLiteral("ID"), file.id}, {QStringLiteral("Format"), file.format}});
    const QJsonObject artist{{QStringLiteral("Name"), song.artist}};
    const QJsonObject album{{QStringLiteral("ID"), song.albumId},
                            {QStringLiteral("Title"), song.album},
                            {QStringLiteral("Artist"), artist}};
    return {{QStringLiteral("ID"), song.id},
            {QStringLiteral("Title"), song.title},
            {QStringLiteral("Album"), album},
            {QStringLiteral("SongFiles"), files}};
}

void DownloadedSongs::readIndex() {
    // Cleared first, so each early return below leaves an empty index rather than a stale one.
    _records.clear();
    _order.clear();
    QFile file(_indexPath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDownload, "Cannot read the downloaded songs' index %s: %s", qPrintable(_indexPath),
                  qPrintable(file.errorString()));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value(songsKey).isArray()) {
        // Kept aside rather than overwritten: the next record would otherwise erase it.
        const QString aside = _indexPath + QStringLiteral(".bad");
        // QFile::rename() does not replace an existing file, so an earlier copy has to go first;
        // only the latest unreadable index is kept.
        QFile::remove(aside);
        QFile::rename(_indexPath, aside);
        qCWarning(lcDownload, "The downloaded songs' index is unreadable (%s); kept as %s",
                  qPrintable(error.errorString()), qPrintable(aside));
        return;
    }
    for (const QJsonValue &value : doc.object().value(songsKey).toArray()) {
        // An exception from one record skips that record alone and the rest are still read.
        try {
            const QJsonObject entry = value.toObject();
            Song song = Song::fromJson(entry.value(songKey).toObject());
            // Taken before the song is moved into its record.
            const QString name = fileNameOf(song);
            if (name.isEmpty() || !song.songFiles.first().hasSafeFileName())
                continue;
            // Checked before the insert. If a name comes twice, the later record wins but keeps
            // the first one's place, and _order has no duplicates.
            if (!_records.contains(name))
                _order.append(name);
            _records.insert(name, Record{std::move(song), entry.value(playlistKey).toString()});
        } catch (const std::exception &e) {
            qCWarning(lcDownload, "Skipping a record of the downloaded songs' index: %s", e.what());
        }
    }
}

void DownloadedSongs::writeIndex() {
    QJsonArray songs;
    for (const QString &name : std::as_const(_order)) {
        // Each name in _order has a record; for one without, operator[] would add an empty record.
        const Record &record = _records[name];
        songs.append(QJsonObject{{songKey, songToJson(record.song)}, {playlistKey, record.playlistId}});
    }
    QDir().mkpath(QFileInfo(_indexPath).absolutePath());
    QSaveFile file(_indexPath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDownload, "Cannot write the downloaded songs' index %s: %s", qPrintable(_indexPath),
                  qPrintable(file.errorString()));
        return;
    }
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false, leaving the old index in place.
    file.write(QJsonDocument(QJsonObject{{songsKey, songs}}).toJson(QJsonDocument::Compact));
    if (!file.commit())
        qCWarning(lcDownload, "Cannot write the downloaded songs' index %s: %s", qPrintable(_indexPath),
                  qPrintable(file.errorString()));
}

QCoro::Task<void> DownloadedSongs::load() {
    // The index comes first because the scan uses its names to tell which files need their tags
    // read.
    readIndex();
    co_await rescan();
}

// The file must already be in the folder under its final name, since the scan started below drops
// records without a file. Recording the same name again replaces the song and playlist but keeps
// its place.
void DownloadedSongs::record(const Song &song, const QString &playlistId) {
    const QString name = fileNameOf(song);
    if (name.isEmpty() || !song.songFiles.first().hasSafeFileName())
        return;
    if (!_records.contains(name))
        _order.append(name);
    _records.insert(name, Record{song, playlistId});
    writeIndex();
    detach(rescan());
}

void DownloadedSongs::fileChanged(const QString &) {
    detach(rescan());
}

void DownloadedSongs::requestRecord(const Song &song, const QString &playlistId) {
    record(song, playlistId);
}

void DownloadedSongs::requestRefresh() {
    detach(rescan());
}

QCoro::Task<void> DownloadedSongs::rescan() {
    // One scan at a time; changes during one ask for one more after it.
    if (_scanning) {
        // The caller's task ends here, before the scan it asked for has run. Several requests
        // during one scan lead to a single further pass.
        _scanAgain = true;
        co_return;
    }
    // The object can be destroyed while the folder is read; after the co_await no member may be
    // touched until this is checked.
    QPointer<DownloadedSongs> self(this);
    _scanning = true;
    do {
        // Cleared before the folder is read, so that a change arriving during the scan sets it
        // again and is not lost.
        _scanAgain = false;
        // A copy, because _order can change during the scan; below it tells older records from
        // those made meanwhile.
        const QSet<QString> recorded(_order.cbegin(), _order.cend());
        // Named before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        QFuture<QList<FoundFile>> scan =
            QtConcurrent::run([directory = _directory, recorded] { return scanFolder(directory, recorded); });
        const QList<FoundFile> found = co_await scan;
        if (!self)
            co_return;

        QList<DownloadedSong> entries;
        QSet<QString> onDisk;
        qint64 total = 0;
        for (const FoundFile &file : found) {
            onDisk.insert(file.name);
            total += file.size;
            // Looks in the present records, not the copy, so a song recorded during the scan
            // already shows with its record.
            const auto it = _records.constFind(file.name);
            if (it != _records.constEnd()) {
                entries.append({it->song, it->playlistId, file.size, true});
                continue;
            }
            const QFileInfo info(file.name);
            Song song;
            // The name up to its last dot serves as id, the rest as format: "01.Intro.flac" gives
            // "01.Intro" and "flac". Without a title tag the whole file name is the title.
            song.id = info.completeBaseName();
            song.title = file.tags.title.isEmpty() ? file.name : file.tags.title;
            song.artist = file.tags.artist;
            song.album = file.tags.album;
            RemoteFile remote;
            remote.id = info.completeBaseName();
            remote.format = info.suffix();
            song.songFiles = {remote};
            entries.append({std::move(song), QString(), file.size, false});
        }
        // A record whose file went (removed here, by hand, or by another program) goes too; one
        // made while the folder was read waits for the next look.
        const qsizetype before = _order.size();
        // Takes the name out of both containers, which keeps them in step. If a and b were
        // recorded, c was added during the scan and only a was found, b goes and c stays.
        _order.removeIf([&](const QString &name) {
            if (onDisk.contains(name) || !recorded.contains(name))
                return false;
            _records.remove(name);
            return true;
        });
        if (_order.size() != before)
            writeIndex();

        // Sorted by title, then artist, in the locale's order. Being stable, the sort leaves songs
        // equal in both in the file name order of the scan.
        std::stable_sort(
            entries.begin(), entries.end(), [](const DownloadedSong &a, const DownloadedSong &b) {
                const int byTitle = QString::localeAwareCompare(a.song.title, b.song.title);
                return byTitle != 0 ? byTitle < 0
                                    : QString::localeAwareCompare(a.song.artist, b.song.artist) < 0;
            });
        // The model and the total are set before changed(), so that listeners read the new values.
        _model.setEntries(entries);
        _totalBytes = total;
        Q_EMIT changed();
    } while (_scanAgain);
    // No co_await lies between the loop's last check and this line, so a request on this thread
    // cannot fall between them and be missed.
    _scanning = false;
}

} // namespace orvelle
