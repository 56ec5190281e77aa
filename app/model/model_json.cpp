/*
 * Turns parsed JSON objects into the model's folders, playlists, songs, files and user. Data flows
 * downwards: a folder reads its subfolders and playlists, a playlist its songs, a song its files,
 * with each list going through readList. The first bad value throws a ParseException, which
 * abandons the whole tree, so no half-read object is returned. The logged-in user is the exception
 * and is read leniently. The single-pass reader in model_readers.cpp applies the same rules for
 * required and nullable keys with code of its own, so a change to those rules belongs in both.
 */
#include "app/model/playlist_folder.h"
#include "app/model/user.h"
#include "app/util/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvelle {
namespace {

QString typeName(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        // QJsonObject::value gives Undefined for an absent key, hence the wording "missing" below.
        break;
    }
    return QStringLiteral("missing");
}

[[noreturn]] void fail(const QString &what, const QString &key, const QJsonValue &v,
                       const QString &expected) {
    // The four texts go in with one arg call, so a percent sign inside one of them is not taken
    // for a placeholder. A song without a title gives: Song: "Title" must be a string, found
    // missing.
    throw ParseException(
        QStringLiteral("%1: \"%2\" must be %3, found %4").arg(what, key, expected, typeName(v)));
}

QString requireString(const QJsonObject &json, const QString &key, const QString &what) {
    const QJsonValue v = json.value(key);
    // This one test covers an absent key, null and a wrong type alike. An empty string passes.
    if (!v.isString())
        fail(what, key, v, QStringLiteral("a string"));
    return v.toString();
}

QJsonObject requireObject(const QJsonObject &json, const QString &key, const QString &what) {
    const QJsonValue v = json.value(key);
    if (!v.isObject())
        fail(what, key, v, QStringLiteral("an object"));
    return v.toObject();
}

// Missing or null gives an empty list; anything but an array of objects is a fault.
template <typename T, typename Read>
QList<T> readList(const QJsonObject &json, const QString &key, const QString &what, Read read) {
    const QJsonValue v = json.value(key);
    QList<T> out;
    if (v.isUndefined() || v.isNull())
        return out;
    if (!v.isArray())
        fail(what, key, v, QStringLiteral("an array"));
    const QJsonArray arr = v.toArray();
    out.reserve(arr.size());
    for (const QJsonValue &e : arr) {
        // Null is allowed for the list but not for an element: "Songs": [null] fails with the key
        // shown as "Songs[]" and "found null".
        if (!e.isObject())
            fail(what, key + QStringLiteral("[]"), e, QStringLiteral("an object"));
        out.append(read(e.toObject()));
    }
    return out;
}

PlaylistFolder readFolder(const QJsonObject &json, int depth) {
    // Checked before any child is read, so the recursion is bounded whatever the input. The top
    // folder has depth 0, so a folder at depth maxDepth is still accepted and one below it throws.
    if (depth > PlaylistFolder::maxDepth)
        throw ParseException(QStringLiteral("PlaylistFolder: folders nested deeper than %1 levels")
                                 .arg(PlaylistFolder::maxDepth));
    const QString what = QStringLiteral("PlaylistFolder");
    PlaylistFolder f;
    // Children are read before this folder's own ID and Name, so when both are faulty the error
    // names the child.
    f.folders = readList<PlaylistFolder>(json, QStringLiteral("Folders"), what,
                                         [depth](const QJsonObject &o) { return readFolder(o, depth + 1); });
    f.playlists = readList<Playlist>(json, QStringLiteral("Playlists"), what, &Playlist::fromJson);
    f.id = requireString(json, QStringLiteral("ID"), what);
    f.name = requireString(json, QStringLiteral("Name"), what);
    return f;
}

} // namespace

RemoteFile RemoteFile::fromJson(const QJsonObject &json) {
    const QString what = QStringLiteral("RemoteFile");
    RemoteFile f;
    f.id = requireString(json, QStringLiteral("ID"), what);
    f.format = requireString(json, QStringLiteral("Format"), what);
    return f;
}

Song Song::fromJson(const QJsonObject &json) {
    const QString what = QStringLiteral("Song");
    Song s;
    s.songFiles = readList<RemoteFile>(json, QStringLiteral("SongFiles"), what, &RemoteFile::fromJson);
    s.id = requireString(json, QStringLiteral("ID"), what);
    s.title = requireString(json, QStringLiteral("Title"), what);
    const QJsonObject album = requireObject(json, QStringLiteral("Album"), what);
    const QString albumWhat = QStringLiteral("Song.Album");
    s.album = requireString(album, QStringLiteral("Title"), albumWhat);
    s.albumId = requireString(album, QStringLiteral("ID"), albumWhat);
    // The artist sits inside the album, not beside it in the song; the longer names passed as
    // "what" show that path in errors.
    const QJsonObject artist = requireObject(album, QStringLiteral("Artist"), albumWhat);
    s.artist = requireString(artist, QStringLiteral("Name"), QStringLiteral("Song.Album.Artist"));
    return s;
}

Playlist Playlist::fromJson(const QJsonObject &json) {
    const QString what = QStringLiteral("Playlist");
    Playlist p;
    p.songs = readList<Song>(json, QStringLiteral("Songs"), what, &Song::fromJson);
    p.id = requireString(json, QStringLiteral("ID"), what);
    p.name = requireString(json, QStringLiteral("Name"), what);
    // Absent and null both leave the member as constructed, while a string sets it, even an empty
    // one.
    const QJsonValue folderId = json.value(QStringLiteral("PlaylistFolderID"));
    if (folderId.isString())
        p.playlistFolderId = folderId.toString();
    else if (!folderId.isUndefined() && !folderId.isNull())
        fail(what, QStringLiteral("PlaylistFolderID"), folderId, QStringLiteral("a string or null"));
    return p;
}

// Compares whole trees, recursing through the folder lists. Order counts: the same playlists in
// another order make the folders unequal.
bool operator==(const PlaylistFolder &a, const PlaylistFolder &b) {
    return a.id == b.id && a.name == b.name && a.folders == b.folders && a.playlists == b.playlists;
}

PlaylistFolder PlaylistFolder::fromJson(const QJsonObject &json) {
    return readFolder(json, 0);
}

LoggedInUser LoggedInUser::fromJson(const QJsonObject &json) {
    LoggedInUser u;
    // Unlike the readers above, a missing or non-string value becomes an empty string here and
    // nothing is thrown, so callers must check the fields themselves.
    u.id = json.value(QStringLiteral("id")).toString();
    u.username = json.value(QStringLiteral("username")).toString();
    u.token = json.value(QStringLiteral("token")).toString();
    return u;
}

QByteArray LoggedInUser::toJson() const {
    // QJsonDocument orders keys alphabetically, which happens to be the required "id", "username".
    QJsonObject o;
    // The token is not written, so reading this output back with fromJson gives a user with an
    // empty token.
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("username"), username);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace orvelle
