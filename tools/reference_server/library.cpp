/*
 * Keeps a music library in memory: it is read from a JSON seed, written back as one, filled with
 * generated data on request, searched, rendered as JSON and edited on behalf of users. Objects sit
 * in maps by id, while separate order lists keep the sequence of albums, songs and users. Folders
 * and playlists name their parent and are listed by it, so an edit has to change both sides. The
 * editing methods check ownership and input first and throw ApiError before they change anything,
 * whereas loading reports its first problem through an error string. Rendered songs are cached in
 * _songText, which has to be emptied whenever the songs are replaced.
 */
#include "library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace orvelle::refserver {

namespace {

// Applies to new hashes only; each hash stores its own count, so changing this leaves existing
// passwords usable.
constexpr int passwordIterations = 10000;
constexpr int maxNameLength = 256;
// The root counts as depth 0, so depth 64 is still read and 65 is refused. This bounds the
// recursion of readFolderSeed.
constexpr int maxSeedDepth = 64;

// A missing key and a value of another type both come back empty, so callers need just one isEmpty
// check: an "id" of 5 is treated like no id.
QString str(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Only a whole part equal to ".." is refused: "a/../b" fails, "a..b" passes. Empty and absolute
// paths fail as well.
bool safeRelativePath(const QString &path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString &p) { return p == QLatin1String(".."); });
}

// A name of blanks alone is refused, but trimming serves the test only: callers store the name
// with its outer blanks. The length counts UTF-16 units, so a character outside the basic plane
// counts as two.
void checkName(const QString &name) {
    if (name.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("\"name\" must not be empty")};
    if (name.size() > maxNameLength)
        throw ApiError{400, QStringLiteral("\"name\" is longer than %1 characters").arg(maxNameLength)};
}

} // namespace

PasswordHash PasswordHash::create(const QString &password) {
    PasswordHash h;
    h.salt.resize(16);
    // Fills the 16 bytes as four 32-bit numbers; the two sizes must change together. A new salt
    // each time gives equal passwords different hashes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(h.salt.data()), 4);
    h.iterations = passwordIterations;
    // The 32 bytes asked for here are the length fromJson insists on.
    h.hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), h.salt,
                                                h.iterations, 32);
    return h;
}

// An entry without a hash or an iteration count matches no password, not even an empty one.
bool PasswordHash::matches(const QString &password) const {
    if (hash.isEmpty() || iterations <= 0)
        return false;
    const QByteArray candidate = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                    password.toUtf8(), salt, iterations, 32);
    // The loop below indexes both arrays by the length of `hash`, so unequal lengths have to be
    // turned away first.
    if (candidate.size() != hash.size())
        return false;
    // Constant-time comparison: the time taken does not reveal how much of the hash matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < hash.size(); ++i)
        diff |= static_cast<unsigned char>(candidate[i] ^ hash[i]);
    return diff == 0;
}

// Uses the same keys and hex form that fromJson reads, so a hash survives a round trip through a
// seed.
QJsonObject PasswordHash::toJson() const {
    return {{QStringLiteral("pbkdf2_sha256"), QString::fromLatin1(hash.toHex())},
            {QStringLiteral("salt"), QString::fromLatin1(salt.toHex())},
            {QStringLiteral("iterations"), iterations}};
}

// A value that is not an object acts as an empty one and fails the checks below, so a missing
// password needs no case of its own.
std::optional<PasswordHash> PasswordHash::fromJson(const QJsonValue &value) {
    const QJsonObject o = value.toObject();
    PasswordHash h;
    h.hash = QByteArray::fromHex(str(o, "pbkdf2_sha256").toLatin1());
    h.salt = QByteArray::fromHex(str(o, "salt").toLatin1());
    h.iterations = o.value(QLatin1String("iterations")).toInt(0);
    // The upper limit bounds the time of a login check, since `matches` repeats the derivation as
    // often as the stored count says.
    if (h.hash.size() != 32 || h.salt.isEmpty() || h.iterations <= 0 || h.iterations > 10'000'000)
        return std::nullopt;
    return h;
}

// Albums come before songs and songs before users, because songs are checked against known albums
// and playlists against known songs. The first problem ends the load, and the half-built library
// is dropped with it. `error` must not be null, as a failure writes through it.
std::optional<Library> Library::fromSeed(const QJsonObject &seed, QString *error) {
    Library lib;
    auto fail = [error](const QString &message) {
        *error = message;
        return std::optional<Library>();
    };

    lib.info = seed.value(QLatin1String("info")).toObject();
    lib.mailRejection = str(seed, "mail_rejection");

    const QJsonArray albums = seed.value(QLatin1String("albums")).toArray();
    for (const QJsonValue &v : albums) {
        const QJsonObject o = v.toObject();
        const QJsonObject artist = o.value(QLatin1String("artist")).toObject();
        // Filled by position, so these values have to follow the field order of Album.
        Album a{str(o, "id"),        str(o, "title"),    str(artist, "id"),
                str(artist, "name"), str(o, "cover_hq"), str(o, "cover_lq")};
        if (a.id.isEmpty() || a.title.isEmpty() || a.artistId.isEmpty() || a.artistName.isEmpty())
            return fail(QStringLiteral("album needs id, title and artist {id, name}"));
        // Covers are optional: an empty path is accepted, a given one is checked.
        for (const QString &cover : {a.coverHq, a.coverLq}) {
            if (!cover.isEmpty() && !safeRelativePath(cover))
                return fail(
                    QStringLiteral("album %1: cover paths must stay inside the media folder").arg(a.id));
        }
        // A repeated id would overwrite the album in the map yet stand twice in the order list.
        if (lib._albums.contains(a.id))
            return fail(QStringLiteral("duplicate album id %1").arg(a.id));
        lib._albumOrder.append(a.id);
        lib._albums.insert(a.id, a);
    }

    const QJsonArray songs = seed.value(QLatin1String("songs")).toArray();
    for (const QJsonValue &v : songs) {
        const QJsonObject o = v.toObject();
        Song s{str(o, "id"), str(o, "title"), str(o, "album"), {}};
        if (s.id.isEmpty() || s.title.isEmpty() || !lib._albums.contains(s.albumId))
            return fail(QStringLiteral("song needs id, title and a known album (%1)").arg(s.id));
        if (lib._songs.contains(s.id))
            return fail(QStringLiteral("duplicate song id %1").arg(s.id));
        const QJsonArray files = o.value(QLatin1String("files")).toArray();
        for (const QJsonValue &fv : files) {
            const QJsonObject fo = fv.toObject();
            SongFile f{str(fo, "id"), str(fo, "format"), str(fo, "path")};
            if (f.id.isEmpty() || f.format.isEmpty())
                return fail(QStringLiteral("song %1: file needs id and format").arg(s.id));
            if (!f.path.isEmpty() && !safeRelativePath(f.path))
                return fail(
                    QStringLiteral("song %1: file paths must stay inside the media folder").arg(s.id));
            // A file id may recur, for example in two songs, as long as its path is the same,
            // because fileById has a single entry per id to offer.
            const auto known = lib._files.constFind(f.id);
            if (known != lib._files.constEnd() && known->path != f.path)
                return fail(QStringLiteral("file id %1 is used for two different paths").arg(f.id));
            lib._files.insert(f.id, f);
            s.files.append(f);
        }
        lib._songOrder.append(s.id);
        lib._songs.insert(s.id, s);
    }

    const QJsonArray users = seed.value(QLatin1String("users")).toArray();
    for (const QJsonValue &v : users) {
        const QJsonObject o = v.toObject();
        const auto password = PasswordHash::fromJson(o.value(QLatin1String("password")));
        // The empty hash only fills the place until the check below refuses a user without a
        // password.
        User u{str(o, "id"), str(o, "username"), password.value_or(PasswordHash{}), {}};
        if (u.id.isEmpty() || u.username.isEmpty() || !password)
            return fail(QStringLiteral("user needs id, username and a password hash (%1)").arg(u.id));
        // User names are compared exactly, so names that differ in case are different users.
        if (u.id == QLatin1String("login") || lib._users.contains(u.id) || lib.userByName(u.username))
            return fail(QStringLiteral("user %1 is not unique or uses a reserved id").arg(u.id));
        const QJsonObject root = o.value(QLatin1String("library")).toObject();
        u.rootFolderId = str(root, "id");
        if (u.rootFolderId.isEmpty())
            return fail(QStringLiteral("user %1 needs a library root folder with an id").arg(u.id));
        lib._userOrder.append(u.id);
        lib._users.insert(u.id, u);
        // The reader has already filled `error`, so this returns directly rather than through
        // `fail`.
        if (!lib.readFolderSeed(root, u.id, QString(), 0, error))
            return std::nullopt;
    }
    return lib;
}

// Reads one folder and, through recursion, all below it. An empty `parentId` marks a root. Folders
// and playlists read so far, also those of earlier users, count when ids are checked for
// uniqueness.
bool Library::readFolderSeed(const QJsonObject &seed, const QString &ownerId, const QString &parentId,
                             int depth, QString *error) {
    if (depth > maxSeedDepth) {
        *error = QStringLiteral("folder tree deeper than %1 levels").arg(maxSeedDepth);
        return false;
    }
    Folder f{str(seed, "id"), str(seed, "name"), parentId, ownerId, {}, {}};
    if (f.id.isEmpty() || f.name.isEmpty() || idInUse(f.id)) {
        *error = QStringLiteral("folder needs a unique id and a name (%1)").arg(f.id);
        return false;
    }
    // Stored before its children are read, since each child adds itself to the list of its stored
    // parent.
    _folders.insert(f.id, f);
    if (!parentId.isEmpty())
        _folders[parentId].folderIds.append(f.id);

    const QJsonArray playlists = seed.value(QLatin1String("playlists")).toArray();
    for (const QJsonValue &v : playlists) {
        const QJsonObject o = v.toObject();
        Playlist p{str(o, "id"), str(o, "name"), f.id, ownerId, {}};
        if (p.id.isEmpty() || p.name.isEmpty() || idInUse(p.id)) {
            *error = QStringLiteral("playlist needs a unique id and a name (%1)").arg(p.id);
            return false;
        }
        const QJsonArray songs = o.value(QLatin1String("songs")).toArray();
        for (const QJsonValue &s : songs) {
            // A value that is not a string turns into an empty one, which no song has as its id,
            // so it is refused here too.
            if (!_songs.contains(s.toString())) {
                *error = QStringLiteral("playlist %1 names an unknown song").arg(p.id);
                return false;
            }
            p.songIds.append(s.toString());
        }
        _playlists.insert(p.id, p);
        // Goes through the map because `f` is a separate copy; appending to it would not reach the
        // stored folder.
        _folders[f.id].playlistIds.append(p.id);
    }
    const QJsonArray folders = seed.value(QLatin1String("folders")).toArray();
    for (const QJsonValue &v : folders) {
        if (!readFolderSeed(v.toObject(), ownerId, f.id, depth + 1, error))
            return false;
    }
    return true;
}

// Reverses readFolderSeed. Parent and owner are not written, as the nesting and the enclosing user
// give them back on reading.
QJsonObject Library::folderSeed(const QString &folderId) const {
    const Folder &f = _folders[folderId];
    QJsonArray playlists;
    for (const QString &pid : f.playlistIds) {
        const Playlist &p = _playlists[pid];
        playlists.append(QJsonObject{{QStringLiteral("id"), p.id},
                                     {QStringLiteral("name"), p.name},
                                     {QStringLiteral("songs"), QJsonArray::fromStringList(p.songIds)}});
    }
    QJsonArray folders;
    for (const QString &fid : f.folderIds)
        folders.append(folderSeed(fid));
    return {{QStringLiteral("id"), f.id},
            {QStringLiteral("name"), f.name},
            {QStringLiteral("folders"), folders},
            {QStringLiteral("playlists"), playlists}};
}

// Walks the order lists, not the maps, so albums, songs and users come out in the order they were
// read. Optional texts such as covers are left out when empty and read back as empty. Passwords
// appear as salted hashes.
QJsonObject Library::toSeed() const {
    QJsonArray albums;
    for (const QString &id : _albumOrder) {
        const Album &a = _albums[id];
        QJsonObject o{{QStringLiteral("id"), a.id},
                      {QStringLiteral("title"), a.title},
                      {QStringLiteral("artist"), QJsonObject{{QStringLiteral("id"), a.artistId},
                                                             {QStringLiteral("name"), a.artistName}}}};
        if (!a.coverHq.isEmpty())
            o.insert(QStringLiteral("cover_hq"), a.coverHq);
        if (!a.coverLq.isEmpty())
            o.insert(QStringLiteral("cover_lq"), a.coverLq);
        albums.append(o);
    }
    QJsonArray songs;
    for (const QString &id : _songOrder) {
        const Song &s = _songs[id];
        QJsonArray files;
        for (const SongFile &f : s.files) {
            files.append(QJsonObject{{QStringLiteral("id"), f.id},
                                     {QStringLiteral("format"), f.format},
                                     {QStringLiteral("path"), f.path}});
        }
        songs.append(QJsonObject{{QStringLiteral("id"), s.id},
                                 {QStringLiteral("title"), s.title},
                                 {QStringLiteral("album"), s.albumId},
                                 {QStringLiteral("files"), files}});
    }
    QJsonArray users;
    for (const QString &id : _userOrder) {
        const User &u = _users[id];
        users.append(QJsonObject{{QStringLiteral("id"), u.id},
                                 {QStringLiteral("username"), u.username},
                                 {QStringLiteral("password"), u.password.toJson()},
                                 {QStringLiteral("library"), folderSeed(u.rootFolderId)}});
    }
    QJsonObject seed{{QStringLiteral("info"), info},
                     {QStringLiteral("albums"), albums},
                     {QStringLiteral("songs"), songs},
                     {QStringLiteral("users"), users}};
    if (!mailRejection.isEmpty())
        seed.insert(QStringLiteral("mail_rejection"), mailRejection);
    return seed;
}

// Replaces the catalogue for everybody, but rebuilds the folder tree only for the first user;
// other users keep their folders and playlists, now without songs. Names and ids follow from the
// index alone, so the same shape yields the same library.
void Library::makeSynthetic(const SyntheticShape &shape) {
    static constexpr std::array words{"Amber",  "Blue",  "Cinder", "Drift", "Echo",    "Fable",  "Glass",
                                      "Harbor", "Ivory", "Jade",   "Kite",  "Lumen",   "Meadow", "Nova",
                                      "Opal",   "Prism", "Quartz", "River", "Saffron", "Tide"};
    // Taken before the albums are cleared, so the generated albums can go on using an existing
    // cover.
    const QString coverHq = _albumOrder.isEmpty() ? QString() : _albums[_albumOrder.first()].coverHq;
    const QString coverLq = _albumOrder.isEmpty() ? QString() : _albums[_albumOrder.first()].coverLq;
    // The file's suffix serves as the format: "take.flac" gives "flac".
    const QString format = QFileInfo(shape.audioPath).suffix();

    // The catalogue is replaced; every user's playlists lose their songs with it.
    _albums.clear();
    _albumOrder.clear();
    _songs.clear();
    _songOrder.clear();
    // Cached song texts describe the old catalogue and would otherwise show up again under a
    // reused id.
    _songText.clear();
    _files.clear();
    for (Playlist &p : _playlists)
        p.songIds.clear();

    // Ten songs to an album, rounded up: 25 songs give 3 albums. Without songs one album remains.
    const int albumCount = std::max(1, (shape.songs + 9) / 10);
    for (int i = 0; i < albumCount; ++i) {
        // Two albums share an artist: indexes 0 and 1 get artist 1, indexes 2 and 3 get artist 2.
        const QString artistNo = QString::number(i / 2 + 1);
        // Padding to six digits, as in "syn-album-000001", makes the text order of the ids match
        // their numeric order up to 999999.
        Album a{QStringLiteral("syn-album-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                QStringLiteral("%1 Album %2").arg(QLatin1String(words[i % words.size()])).arg(i + 1),
                QStringLiteral("syn-artist-%1").arg(artistNo),
                QStringLiteral("Artist %1").arg(artistNo),
                coverHq,
                coverLq};
        _albumOrder.append(a.id);
        _albums.insert(a.id, a);
    }
    for (int i = 0; i < shape.songs; ++i) {
        // Each song has a file id of its own, though all of them lead to the same audio file.
        SongFile f{QStringLiteral("syn-file-%1").arg(i + 1, 6, 10, QLatin1Char('0')), format,
                   shape.audioPath};
        // Steps of 7 share no factor with the 20 words, so twenty songs in a row use each word
        // once: 0, 7, 14, 1 and so on. Song index 24 goes to album index 2.
        Song s{QStringLiteral("syn-song-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
               QStringLiteral("%1 Song %2").arg(QLatin1String(words[(i * 7) % words.size()])).arg(i + 1),
               _albumOrder[i / 10],
               {f}};
        _files.insert(f.id, f);
        _songOrder.append(s.id);
        _songs.insert(s.id, s);
    }

    if (_userOrder.isEmpty())
        return;
    const User &user = _users[_userOrder.first()];
    // Copies, not references: the removal below takes entries out of _folders, which could
    // invalidate a reference into it.
    const QStringList oldFolders = _folders[user.rootFolderId].folderIds;
    const QStringList oldPlaylists = _folders[user.rootFolderId].playlistIds;
    for (const QString &id : oldFolders)
        removeFolderRecursive(id);
    for (const QString &id : oldPlaylists)
        _playlists.remove(id);
    // The root folder itself stays, so the user's rootFolderId remains valid; only its two lists
    // are emptied.
    _folders[user.rootFolderId].folderIds.clear();
    _folders[user.rootFolderId].playlistIds.clear();

    // Folders form a tree with ten children per folder, so the library is several levels deep.
    QStringList folderIds;
    for (int i = 0; i < shape.folders; ++i) {
        // The first ten hang below the root, then ten below each earlier folder: index 10 goes
        // under folder 0, index 25 under 1, index 110 under 10. The parent's index is smaller than
        // `i`, so it already exists.
        const QString parent = i < 10 ? user.rootFolderId : folderIds[i / 10 - 1];
        Folder f{QStringLiteral("syn-folder-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                 QStringLiteral("Folder %1").arg(i + 1),
                 parent,
                 user.id,
                 {},
                 {}};
        folderIds.append(f.id);
        _folders.insert(f.id, f);
        _folders[parent].folderIds.append(f.id);
    }
    for (int i = 0; i < shape.playlists; ++i) {
        // Playlists are dealt out to the folders in turn, or all go to the root when there are no
        // folders.
        const QString folder = folderIds.isEmpty() ? user.rootFolderId : folderIds[i % folderIds.size()];
        Playlist p{QStringLiteral("syn-playlist-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                   QStringLiteral("%1 Mix %2").arg(QLatin1String(words[i % words.size()])).arg(i + 1),
                   folder,
                   user.id,
                   {}};
        // Shares the songs out without gaps or overlaps: 10 songs in 3 playlists give the ranges
        // 0-3, 3-6 and 6-10, the end excluded. The 64-bit product keeps large counts from
        // overflowing.
        const qint64 first = qint64(i) * shape.songs / shape.playlists;
        const qint64 last = qint64(i + 1) * shape.songs / shape.playlists;
        for (qint64 s = first; s < last; ++s)
            p.songIds.append(_songOrder[s]);
        _playlists.insert(p.id, p);
        _folders[folder].playlistIds.append(p.id);
    }
}

// Gives null for an unknown id. The pointer leads into the map, so it should not be kept across a
// change to the users; the other lookups returning pointers work alike.
const User *Library::userById(const QString &id) const {
    const auto it = _users.constFind(id);
    return it == _users.constEnd() ? nullptr : &*it;
}

// Looks through all users, as the map is keyed by id. Upper and lower case matter.
const User *Library::userByName(const QString &username) const {
    for (const User &u : _users) {
        if (u.username == username)
            return &u;
    }
    return nullptr;
}

const SongFile *Library::fileById(const QString &id) const {
    const auto it = _files.constFind(id);
    return it == _files.constEnd() ? nullptr : &*it;
}

const Album *Library::albumById(const QString &id) const {
    const auto it = _albums.constFind(id);
    return it == _albums.constEnd() ? nullptr : &*it;
}

// The form for clients, with capitalised keys, unlike the seed. Album and artist are embedded, and
// file paths are left out, so a client sees only file ids and formats. `songId` must be known;
// callers take it from a playlist or the song order.
QJsonObject Library::songJson(const QString &songId) const {
    const Song &s = _songs[songId];
    const Album &a = _albums[s.albumId];
    QJsonArray files;
    for (const SongFile &f : s.files)
        files.append(QJsonObject{{QStringLiteral("ID"), f.id}, {QStringLiteral("Format"), f.format}});
    return {{QStringLiteral("ID"), s.id},
            {QStringLiteral("Title"), s.title},
            {QStringLiteral("Album"),
             QJsonObject{{QStringLiteral("ID"), a.id},
                         {QStringLiteral("Title"), a.title},
                         {QStringLiteral("Artist"), QJsonObject{{QStringLiteral("ID"), a.artistId},
                                                                {QStringLiteral("Name"), a.artistName}}}}},
            {QStringLiteral("SongFiles"), files}};
}

namespace {

// QJsonDocument writes only arrays and objects, so the text is wrapped in an array for its
// escaping and the two brackets are cut off again: ["Tide"] becomes "Tide" with its quotes.
QByteArray jsonString(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

// Joins text instead of building a JSON tree, so a song found in many playlists is rendered once
// and then copied.
QByteArray Library::playlistJsonText(const QString &playlistId, bool withSongs) const {
    const Playlist &p = _playlists[playlistId];
    QByteArray out = "{\"ID\":" + jsonString(p.id) + ",\"Name\":" + jsonString(p.name) +
                     ",\"PlaylistFolderID\":" + jsonString(p.folderId);
    // Without songs the "Songs" member is missing altogether; an empty array would say that the
    // playlist has none.
    if (withSongs) {
        out += ",\"Songs\":[";
        for (qsizetype i = 0; i < p.songIds.size(); ++i) {
            // The cache fills on first use, so this const method does write to the object, which
            // matters if it is ever called from several threads.
            auto it = _songText.constFind(p.songIds[i]);
            if (it == _songText.constEnd())
                it = _songText.insert(p.songIds[i],
                                      QJsonDocument(songJson(p.songIds[i])).toJson(QJsonDocument::Compact));
            if (i > 0)
                out += ',';
            out += *it;
        }
        out += ']';
    }
    return out + '}';
}

// Nests the whole subtree through recursion, with `withSongs` handed down to the playlists in it.
QByteArray Library::folderJsonText(const QString &folderId, bool withSongs) const {
    const Folder &f = _folders[folderId];
    QByteArray out = "{\"ID\":" + jsonString(f.id) + ",\"Name\":" + jsonString(f.name);
    // A root has no parent, so the member is left out rather than sent empty.
    if (!f.parentId.isEmpty())
        out += ",\"ParentFolderID\":" + jsonString(f.parentId);
    out += ",\"Folders\":[";
    for (qsizetype i = 0; i < f.folderIds.size(); ++i) {
        if (i > 0)
            out += ',';
        out += folderJsonText(f.folderIds[i], withSongs);
    }
    out += "],\"Playlists\":[";
    for (qsizetype i = 0; i < f.playlistIds.size(); ++i) {
        if (i > 0)
            out += ',';
        out += playlistJsonText(f.playlistIds[i], withSongs);
    }
    return out + "]}";
}

// Matches come in catalogue order and the scan stops at `limit`; a limit of zero or less gives an
// empty result.
QJsonArray Library::search(const QString &query, int limit) const {
    QJsonArray out;
    // Every title contains the empty text, so an empty query would match the whole catalogue.
    if (query.isEmpty())
        return out;
    for (const QString &id : _songOrder) {
        if (out.size() >= limit)
            break;
        const Song &s = _songs[id];
        const Album &a = _albums[s.albumId];
        if (s.title.contains(query, Qt::CaseInsensitive) || a.title.contains(query, Qt::CaseInsensitive) ||
            a.artistName.contains(query, Qt::CaseInsensitive))
            out.append(songJson(id));
    }
    return out;
}

// A folder of another user gets the same 404 as a missing one, so the answer does not reveal that
// the id exists. The reference leads into the map and must not be used after its entry is removed.
const Folder &Library::ownedFolder(const QString &userId, const QString &folderId) const {
    const auto it = _folders.constFind(folderId);
    if (it == _folders.constEnd() || it->ownerId != userId)
        throw ApiError{404, QStringLiteral("Folder not found")};
    return *it;
}

const Playlist &Library::ownedPlaylist(const QString &userId, const QString &playlistId) const {
    const auto it = _playlists.constFind(playlistId);
    if (it == _playlists.constEnd() || it->ownerId != userId)
        throw ApiError{404, QStringLiteral("Playlist not found")};
    return *it;
}

// Folders and playlists share one set of ids, so neither may take an id the other has.
bool Library::idInUse(const QString &id) const {
    return _folders.contains(id) || _playlists.contains(id);
}

// Applies to ids chosen by clients; those from a seed or from makeSynthetic, such as
// "syn-folder-000001", do not pass through here. Accepting lower case alone leaves a UUID just one
// spelling, so the comparison of ids cannot miss a duplicate.
void Library::checkNewId(const QString &id) const {
    static const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    if (!uuidV4.match(id).hasMatch())
        throw ApiError{400, QStringLiteral("\"id\" must be a lower-case version-4 UUID")};
    if (idInUse(id))
        throw ApiError{400, QStringLiteral("\"id\" is already in use")};
}

// All checks precede the first change, so a refused request leaves the library as it was. Their
// order decides the error: a blank name gives 400 even if the folder is unknown too.
void Library::createPlaylist(const QString &userId, const QString &id, const QString &name,
                             const QString &parentId) {
    checkName(name);
    // Called for its exception only; the folder itself is not needed.
    ownedFolder(userId, parentId);
    checkNewId(id);
    _playlists.insert(id, Playlist{id, name, parentId, userId, {}});
    _folders[parentId].playlistIds.append(id);
}

void Library::createFolder(const QString &userId, const QString &id, const QString &name,
                           const QString &parentId) {
    checkName(name);
    // No folder has an empty id, so an empty parent ends in a 404 here and no second root can be
    // made.
    ownedFolder(userId, parentId);
    checkNewId(id);
    _folders.insert(id, Folder{id, name, parentId, userId, {}, {}});
    _folders[parentId].folderIds.append(id);
}

void Library::renamePlaylist(const QString &userId, const QString &id, const QString &name) {
    // Ownership comes before the name here, so an unknown playlist gives 404 even with a blank
    // name, unlike in createPlaylist.
    ownedPlaylist(userId, id);
    checkName(name);
    _playlists[id].name = name;
}

void Library::renameFolder(const QString &userId, const QString &id, const QString &name) {
    ownedFolder(userId, id);
    checkName(name);
    _folders[id].name = name;
}

void Library::movePlaylist(const QString &userId, const QString &id, const QString &targetId) {
    const Playlist &p = ownedPlaylist(userId, id);
    ownedFolder(userId, targetId);
    // Moving to the same folder changes nothing, so the playlist keeps its place in the list
    // instead of going to the end.
    if (p.folderId == targetId)
        return;
    // `p` refers to the stored playlist and still names the old folder here, which is why folderId
    // is changed last.
    _folders[p.folderId].playlistIds.removeAll(id);
    _folders[targetId].playlistIds.append(id);
    _playlists[id].folderId = targetId;
}

void Library::moveFolder(const QString &userId, const QString &id, const QString &targetId) {
    const Folder &f = ownedFolder(userId, id);
    ownedFolder(userId, targetId);
    if (f.parentId.isEmpty())
        throw ApiError{400, QStringLiteral("The root folder cannot be moved")};
    // Climbs from the target to the root. If A holds B and B holds C, moving A into C passes C, B
    // and then A, and is refused. Starting at the target itself also covers a move into itself.
    // Without this check the subtree would form a loop, and the recursive methods would not end.
    for (QString at = targetId; !at.isEmpty(); at = _folders[at].parentId) {
        if (at == id)
            throw ApiError{400, QStringLiteral("A folder cannot be moved into itself or below itself")};
    }
    if (f.parentId == targetId)
        return;
    _folders[f.parentId].folderIds.removeAll(id);
    _folders[targetId].folderIds.append(id);
    _folders[id].parentId = targetId;
}

void Library::deletePlaylist(const QString &userId, const QString &id) {
    const Playlist &p = ownedPlaylist(userId, id);
    // Has to come before the removal, which destroys the entry `p` refers to.
    _folders[p.folderId].playlistIds.removeAll(id);
    _playlists.remove(id);
}

void Library::deleteFolder(const QString &userId, const QString &id) {
    const Folder &f = ownedFolder(userId, id);
    // The user's rootFolderId points at this folder, so it has to stay.
    if (f.parentId.isEmpty())
        throw ApiError{400, QStringLiteral("The root folder cannot be deleted")};
    // The parent's list is corrected here because removeFolderRecursive leaves it alone.
    _folders[f.parentId].folderIds.removeAll(id);
    removeFolderRecursive(id);
}

// Removes the folder with all playlists and folders below it. It does not touch the parent's list;
// callers take the id out themselves.
void Library::removeFolderRecursive(const QString &folderId) {
    // Taking the entry out of the map yields an independent copy, whose lists can be walked while
    // further entries disappear.
    const Folder f = _folders.take(folderId);
    for (const QString &pid : f.playlistIds)
        _playlists.remove(pid);
    for (const QString &fid : f.folderIds)
        removeFolderRecursive(fid);
}

void Library::addSong(const QString &userId, const QString &playlistId, const QString &songId) {
    const Playlist &p = ownedPlaylist(userId, playlistId);
    // Songs belong to no user, so it is enough that the song exists.
    if (!_songs.contains(songId))
        throw ApiError{404, QStringLiteral("Song not found")};
    // Adding a song that is already there changes nothing, so a repeated request is harmless.
    if (!p.songIds.contains(songId))
        _playlists[playlistId].songIds.append(songId);
}

void Library::removeSong(const QString &userId, const QString &playlistId, const QString &songId) {
    const Playlist &p = ownedPlaylist(userId, playlistId);
    // Unlike a repeated addSong, a repeated removal is reported as an error.
    if (!p.songIds.contains(songId))
        throw ApiError{404, QStringLiteral("Song is not in this playlist")};
    // Takes out every occurrence, since a playlist read from a seed may list a song more than
    // once.
    _playlists[playlistId].songIds.removeAll(songId);
}

void Library::setPassword(const QString &userId, const QString &password) {
    // An unknown user is ignored without an error. The check is needed because the subscript would
    // otherwise create an empty user under that id.
    if (_users.contains(userId))
        _users[userId].password = PasswordHash::create(password);
}

} // namespace orvelle::refserver
