#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvelle::refserver {

// A failure that reaches the client as a status code and {"message": …}.
struct ApiError {
    int status;
    QString message;
};

struct PasswordHash {
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;

    static PasswordHash create(const QString &password);
    [[nodiscard]] bool matches(const QString &password) const;
    [[nodiscard]] QJsonObject toJson() const;
    static std::optional<PasswordHash> fromJson(const QJsonValue &value);
};

struct SongFile {
    QString id;
    QString format;
    QString path; // relative to the media folder
};

struct Album {
    QString id;
    QString title;
    QString artistId;
    QString artistName;
    QString coverHq; // relative to the media folder, may be empty
    QString coverLq;
};

struct Song {
    QString id;
    QString title;
    QString albumId;
    QList<SongFile> files;
};

struct Playlist {
    QString id;
    QString name;
    QString folderId;
    QString ownerId;
    QStringList songIds;
};

struct Folder {
    QString id;
    QString name;
    QString parentId; // empty for a root folder
    QString ownerId;
    QStringList folderIds;
    QStringList playlistIds;
};

struct User {
    QString id;
    QString username;
    PasswordHash password;
    QString rootFolderId;
};

struct SyntheticShape {
    int songs = 0;
    int playlists = 0;
    int folders = 0;
    QString audioPath; // one file that every synthetic song points to
};

// The whole server state: users with their folder trees, the shared catalogue, server info.
// Every change goes through a member that checks ownership and shape first, so a refused change
// leaves nothing half done.
class Library {
public:
    // Reads a seed; on failure returns nothing and fills `error`.
    static std::optional<Library> fromSeed(const QJsonObject &seed, QString *error);
    [[nodiscard]] QJsonObject toSeed() const;

    // Replaces the catalogue and the first user's tree by a large generated one.
    void makeSynthetic(const SyntheticShape &shape);

    [[nodiscard]] const User *userById(const QString &id) const;
    [[nodiscard]] const User *userByName(const QString &username) const;
    [[nodiscard]] const SongFile *fileById(const QString &id) const;
    [[nodiscard]] const Album *albumById(const QString &id) const;
    [[nodiscard]] const QStringList &userIds() const { return _userOrder; }

    [[nodiscard]] QJsonObject songJson(const QString &songId) const;
    // Folder and playlist documents, written straight to compact JSON text so that large trees are quick.
    [[nodiscard]] QByteArray folderJsonText(const QString &folderId, bool withSongs) const;
    [[nodiscard]] QByteArray playlistJsonText(const QString &playlistId, bool withSongs) const;
    [[nodiscard]] QJsonArray search(const QString &query, int limit) const;

    // Owned lookups: throw ApiError 404 when absent or owned by someone else.
    const Folder &ownedFolder(const QString &userId, const QString &folderId) const;
    const Playlist &ownedPlaylist(const QString &userId, const QString &playlistId) const;

    void createPlaylist(const QString &userId, const QString &id, const QString &name,
                        const QString &parentId);
    void createFolder(const QString &userId, const QString &id, const QString &name, const QString &parentId);
    void renamePlaylist(const QString &userId, const QString &id, const QString &name);
    void renameFolder(const QString &userId, const QString &id, const QString &name);
    void movePlaylist(const QString &userId, const QString &id, const QString &targetId);
    void moveFolder(const QString &userId, const QString &id, const QString &targetId);
    void deletePlaylist(const QString &userId, const QString &id);
    void deleteFolder(const QString &userId, const QString &id);
    void addSong(const QString &userId, const QString &playlistId, const QString &songId);
    void removeSong(const QString &userId, const QString &playlistId, const QString &songId);

    void setPassword(const QString &userId, const QString &password);

    QJsonObject info;
    QString mailRejection; // empty: mails are accepted

private:
    [[nodiscard]] bool idInUse(const QString &id) const;
    void checkNewId(const QString &id) const;
    void removeFolderRecursive(const QString &folderId);
    [[nodiscard]] QJsonObject folderSeed(const QString &folderId) const;
    bool readFolderSeed(const QJsonObject &seed, const QString &ownerId, const QString &parentId, int depth,
                        QString *error);

    QHash<QString, User> _users;
    QStringList _userOrder;
    QHash<QString, Album> _albums;
    QStringList _albumOrder;
    QHash<QString, Song> _songs;
    QStringList _songOrder;
    QHash<QString, SongFile> _files;
    QHash<QString, Folder> _folders;
    QHash<QString, Playlist> _playlists;
    mutable QHash<QString, QByteArray> _songText; // the catalogue does not change while serving
};

} // namespace orvelle::refserver
