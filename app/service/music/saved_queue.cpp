/*
 * Turns the play queue into compact JSON and back, and fits a restored queue to the files still on
 * disk. The bytes from encode() are what write() stores, and decode() takes them back only if the
 * version, the entries and the current index hold together. dropMissing() belongs after decode(),
 * which has made sure that each song has a file. Songs and listPositions run in parallel, and
 * index counts into both, so they must change together.
 */
#include "app/service/music/saved_queue.h"

#include "app/util/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace orvelle {

namespace {

// decode() accepts exactly this number, and a missing version reads as 0 and is refused. Raising
// it makes files written before unreadable.
constexpr int formatVersion = 1;

// These names are part of the file format and must match those decode() compares with. Group is
// stored as "all" and so comes back as RepeatMode::all.
QString repeatName(platform::RepeatMode mode) {
    switch (mode) {
    case platform::RepeatMode::one:
        return QStringLiteral("one");
    case platform::RepeatMode::all:
    case platform::RepeatMode::group:
        return QStringLiteral("all");
    case platform::RepeatMode::none:
        break;
    }
    return QStringLiteral("off");
}

} // namespace

QString SavedQueue::path() {
    return QDir::cleanPath(appSupportDirectory() + QStringLiteral("/play_queue.json"));
}

QByteArray SavedQueue::encode() const {
    QJsonArray entries;
    for (int i = 0; i < songs.size(); ++i) {
        const Song &song = songs[i];
        QJsonArray files;
        for (const RemoteFile &file : song.songFiles)
            files.append(
                QJsonObject{{QStringLiteral("id"), file.id}, {QStringLiteral("format"), file.format}});
        // The row itself stands in where listPositions is too short. For a shuffled queue C, A, B
        // the positions 2, 0, 1 keep the way back to the list's order.
        entries.append(QJsonObject{{QStringLiteral("id"), song.id},
                                   {QStringLiteral("title"), song.title},
                                   {QStringLiteral("artist"), song.artist},
                                   {QStringLiteral("album"), song.album},
                                   {QStringLiteral("albumId"), song.albumId},
                                   {QStringLiteral("files"), files},
                                   {QStringLiteral("listPosition"), listPositions.value(i, i)}});
    }
    const QJsonObject root{{QStringLiteral("version"), formatVersion},
                           {QStringLiteral("index"), index},
                           {QStringLiteral("shuffle"), shuffle},
                           {QStringLiteral("repeat"), repeatName(repeatMode)},
                           {QStringLiteral("positionMs"), qint64(position.count())},
                           {QStringLiteral("entries"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SavedQueue> SavedQueue::decode(const QByteArray &bytes, QString *error) {
    const auto fail = [error](const QString &why) -> std::optional<SavedQueue> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")).toInt() != formatVersion)
        return fail(QStringLiteral("unknown version"));
    SavedQueue queue;
    for (const QJsonValue &value : root.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        Song song;
        song.id = entry.value(QStringLiteral("id")).toString();
        song.title = entry.value(QStringLiteral("title")).toString();
        song.artist = entry.value(QStringLiteral("artist")).toString();
        song.album = entry.value(QStringLiteral("album")).toString();
        song.albumId = entry.value(QStringLiteral("albumId")).toString();
        for (const QJsonValue &file : entry.value(QStringLiteral("files")).toArray()) {
            const RemoteFile remote{file.toObject().value(QStringLiteral("id")).toString(),
                                    file.toObject().value(QStringLiteral("format")).toString()};
            // An unusable file is only left out; the song stays as long as another file is usable.
            if (!remote.id.isEmpty() && remote.hasSafeFileName())
                song.songFiles.append(remote);
        }
        // One bad entry refuses the whole queue: skipping it would shift the later rows, and the
        // saved index would point at another song.
        if (song.id.isEmpty() || song.songFiles.isEmpty())
            return fail(QStringLiteral("an entry without a song id or a usable file"));
        queue.songs.append(song);
        // The song is already appended, so size less one is its own row: a third entry without a
        // position gets 2.
        queue.listPositions.append(
            entry.value(QStringLiteral("listPosition")).toInt(int(queue.songs.size()) - 1));
    }
    // A missing index becomes -1 and fails the check. With three entries 0 to 2 pass; an empty
    // queue has no valid index and is refused.
    queue.index = root.value(QStringLiteral("index")).toInt(-1);
    if (queue.index < 0 || queue.index >= queue.songs.size())
        return fail(QStringLiteral("the current entry is outside the queue"));
    queue.shuffle = root.value(QStringLiteral("shuffle")).toBool();
    const QString repeat = root.value(QStringLiteral("repeat")).toString();
    // An unknown or missing name means no repeat rather than a failure.
    queue.repeatMode = repeat == QLatin1String("all")   ? platform::RepeatMode::all
                       : repeat == QLatin1String("one") ? platform::RepeatMode::one
                                                        : platform::RepeatMode::none;
    queue.position =
        std::chrono::milliseconds(std::max<qint64>(0, root.value(QStringLiteral("positionMs")).toInteger()));
    return queue;
}

void SavedQueue::dropMissing() {
    QList<Song> keptSongs;
    QList<int> keptPositions;
    int newIndex = -1;
    for (int i = 0; i < songs.size(); ++i) {
        // Needs at least one file per song; first() on an empty list is not allowed.
        if (!songs[i].songFiles.first().isDownloaded())
            continue;
        // Picks the first kept song at or after the current one; its new row is the number kept
        // before it. With A, B, C, D at index 1 and B and C gone, D becomes current at row 1, from
        // zero.
        if (i >= index && newIndex < 0) {
            newIndex = int(keptSongs.size());
            if (i != index)
                position = std::chrono::milliseconds(0);
        }
        keptSongs.append(songs[i]);
        keptPositions.append(listPositions.value(i, i));
    }
    // Nothing from the current entry onwards was kept, so the queue starts again at its first
    // song. With no song kept at all, index stays -1.
    if (newIndex < 0 && !keptSongs.isEmpty()) {
        newIndex = 0;
        position = std::chrono::milliseconds(0);
    }
    // Replaced only now, since the loop reads the old lists and the old index.
    songs = std::move(keptSongs);
    listPositions = std::move(keptPositions);
    index = newIndex;
}

QString SavedQueue::write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // Without a successful commit() the QSaveFile throws its temporary file away, so the former
    // queue file stays as it was after a failed open or a short write.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
    return {};
}

} // namespace orvelle
