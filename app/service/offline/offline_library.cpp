/*
 * Keeps fetched library trees and playlists as JSON files per user, hands them back when a fetch
 * fails, and tracks whether the program counts as offline. Answers arrive through treeAnswered and
 * playlistAnswered, which end the offline state before they write the file. The coroutines that
 * return a kept copy or search results read the disk on a pool thread, and change the state only
 * after the read has ended. Changes of state all run through setOffline, which drives both timers
 * and the signals, so _offline, _provisional and _keptAt should not be written elsewhere. While
 * offline, check asks the server until an answer ends the state.
 */
#include "app/service/offline/offline_library.h"

#include "app/model/model_readers.h"
#include "app/service/offline/downloaded_songs.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/answer_reader.h"
#include "app/util/detach.h"
#include "app/util/logging.h"
#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkInformation>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent>

#include <utility>

namespace orvelle {

namespace {

// Any id, from the server or the user, becomes a safe file name.
QString hashed(const QString &id) {
    // Two hex digits stand for one byte, so 32 characters hold the first 16 bytes of the digest.
    // No slash or dot of an id reaches the path, and the length is fixed. Names are computed again
    // from the id on each read, so another cut or hash would leave files already kept unfound.
    return QString::fromLatin1(
        QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QJsonObject playlistToJson(const Playlist &playlist) {
    QJsonArray songs;
    for (const Song &song : playlist.songs)
        songs.append(DownloadedSongs::songToJson(song));
    QJsonObject out{{QStringLiteral("ID"), playlist.id},
                    {QStringLiteral("Name"), playlist.name},
                    {QStringLiteral("Songs"), songs}};
    // A playlist without a folder gets an explicit null, so the key is present in both cases.
    out.insert(QStringLiteral("PlaylistFolderID"),
               playlist.playlistFolderId ? QJsonValue(*playlist.playlistFolderId) : QJsonValue());
    return out;
}

QJsonObject folderToJson(const PlaylistFolder &folder) {
    QJsonArray folders;
    // Child folders are nested with their own folders, playlists and songs, so one file holds the
    // tree to its full depth.
    for (const PlaylistFolder &child : folder.folders)
        folders.append(folderToJson(child));
    QJsonArray playlists;
    for (const Playlist &playlist : folder.playlists)
        playlists.append(playlistToJson(playlist));
    return {{QStringLiteral("ID"), folder.id},
            {QStringLiteral("Name"), folder.name},
            {QStringLiteral("Folders"), folders},
            {QStringLiteral("Playlists"), playlists}};
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty bytes as an empty file; callers learn of
    // it only through the reader's result.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The collected pointers lead into the folder's own playlists, so the tree must outlive the lists
// and stay unchanged. A folder's playlists come before those of its child folders, which sets the
// order of the search results.
void collectSongs(const PlaylistFolder &folder, QList<const QList<Song> *> &lists) {
    for (const Playlist &playlist : folder.playlists)
        lists.append(&playlist.songs);
    for (const PlaylistFolder &child : folder.folders)
        collectSongs(child, lists);
}

bool matches(const Song &song, const QString &query) {
    // An empty query is contained in any text, so it matches each song.
    return song.title.contains(query, Qt::CaseInsensitive) ||
           song.artist.contains(query, Qt::CaseInsensitive) ||
           song.album.contains(query, Qt::CaseInsensitive);
}

// Every kept song that matches, read from the tree and the playlist files of one user's folder.
// Returns nothing when no file could be read.
std::optional<QList<Song>> searchFolder(const QString &folder, const QString &treeFile,
                                        const QString &query) {
    // Tells files that were read but hold no match (an empty list) from nothing readable at all
    // (no value).
    bool anyRead = false;
    std::optional<PlaylistFolder> tree;
    if (Result<PlaylistFolder> read = readLibraryTree(readAll(treeFile)); read.isOk()) {
        tree = read.takeValue();
        anyRead = true;
    }
    QList<Playlist> playlists;
    // The names hold hashes, so sorting by name gives a repeatable order, not one by playlist
    // title.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("playlist-*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        Result<Playlist> read = readPlaylistContents(readAll(folder + QLatin1Char('/') + name));
        if (read.isOk()) {
            playlists.append(read.takeValue());
            anyRead = true;
        }
    }
    if (!anyRead)
        return std::nullopt;
    // Pointers are taken only now that `playlists` is complete: a later append could move its
    // elements and leave them dangling. The tree goes first, so its copy of a song wins over one
    // from a playlist file.
    QList<const QList<Song> *> lists;
    if (tree)
        collectSongs(*tree, lists);
    for (const Playlist &playlist : playlists)
        lists.append(&playlist.songs);
    QList<Song> found;
    QSet<QString> seen;
    for (const QList<Song> *songs : lists) {
        for (const Song &song : *songs) {
            // An id counts as seen only once it has matched. If the tree's copy of song 7 does not
            // match but a playlist file holds it with a newer title that does, the second copy is
            // still found.
            if (!seen.contains(song.id) && matches(song, query)) {
                seen.insert(song.id);
                found.append(song);
            }
        }
    }
    return found;
}

} // namespace

// `supportDirectory` must end with a slash, since the folder name is joined straight on: "/data/"
// becomes "/data/offline/".
OfflineLibrary::OfflineLibrary(SettingsRepository &settings, platform::HttpClient &http,
                               QString supportDirectory, QObject *parent)
    : QObject(parent)
    , _settings(settings)
    , _http(http)
    , _directory(std::move(supportDirectory) + QStringLiteral("offline/")) {
    // Only the length is set here; setOffline starts the repeating timer on going offline and
    // stops it on coming back.
    _recheck.setInterval(recheckIntervalMs);
    connect(&_recheck, &QTimer::timeout, this, &OfflineLibrary::requestCheck);
    _grace.setSingleShot(true);
    _grace.setInterval(provisionalGraceMs);
    // The end of the grace time changes what isShownOffline returns while _offline stays the same,
    // so the signal has to be sent by hand for the screens to read it again.
    connect(&_grace, &QTimer::timeout, this, [this] {
        _graceOver = true;
        if (_offline && _provisional)
            Q_EMIT offlineChanged();
    });
    // A network that comes or changes may bring the server back: ask at once.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        // instance() is null until a backend is loaded, so the connection belongs inside this
        // branch. Without a backend the timer alone asks again.
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, [this] {
            if (_offline)
                requestCheck();
        });
    }
}

bool OfflineLibrary::enabled() const {
    return _settings.offlineLibraryEnabled();
}

QString OfflineLibrary::keptAtText() const {
    return _offline ? QLocale().toString(_keptAt.toLocalTime(), QLocale::ShortFormat) : QString();
}

QString OfflineLibrary::offlineMessage() {
    return QCoreApplication::translate("OfflineLibrary", "You are offline");
}

QString OfflineLibrary::treePath(const QString &userId) const {
    return _directory + hashed(userId) + QStringLiteral("/tree.json");
}

QString OfflineLibrary::playlistPath(const QString &userId, const QString &playlistId) const {
    // searchFolder finds these files by the pattern playlist-*.json, so the prefix and the ending
    // must change in both places together.
    return _directory + hashed(userId) + QStringLiteral("/playlist-") + hashed(playlistId) +
           QStringLiteral(".json");
}

bool OfflineLibrary::hasKeptTree(const QString &userId) const {
    return QFileInfo(treePath(userId)).isFile();
}

void OfflineLibrary::keep(const QString &path, const QByteArray &json) {
    // QSaveFile does not create missing folders, and forgetAll removes the whole directory, so the
    // path is made before each write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The checks run in order and stop at the first failure, so commit() replaces the old file
    // only after a full write. On failure the earlier copy stays and the caller is not told.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        qCWarning(lcOffline, "Cannot keep %s for offline use: %s", qPrintable(path),
                  qPrintable(file.errorString()));
}

void OfflineLibrary::treeAnswered(const QString &userId, const PlaylistFolder &tree) {
    // An answer ends the offline state even with the switch off; only the writing depends on it.
    setOffline(false);
    if (enabled())
        keep(treePath(userId), QJsonDocument(folderToJson(tree)).toJson(QJsonDocument::Compact));
}

void OfflineLibrary::playlistAnswered(const QString &userId, const Playlist &playlist) {
    setOffline(false);
    if (enabled())
        keep(playlistPath(userId, playlist.id),
             QJsonDocument(playlistToJson(playlist)).toJson(QJsonDocument::Compact));
}

void OfflineLibrary::playlistQueued(const QString &userId, const Playlist &playlist) {
    // Writing while offline would also renew the file's modification time, which keptPlaylist
    // takes as the time the copy was kept.
    if (enabled() && !_offline)
        keep(playlistPath(userId, playlist.id),
             QJsonDocument(playlistToJson(playlist)).toJson(QJsonDocument::Compact));
}

QCoro::Task<std::optional<PlaylistFolder>> OfflineLibrary::keptTree(QString userId,
                                                                    FailureKind::Kind failure) {
    if (!enabled() || !meansOffline(failure))
        co_return std::nullopt;
    const QString path = treePath(userId);
    const QDateTime keptAt = QFileInfo(path).lastModified();
    // The object may be destroyed while the file is read, so the task captures only the path, and
    // `self` is checked before any member is touched again.
    QPointer<OfflineLibrary> self(this);
    QFuture<Result<PlaylistFolder>> reading =
        QtConcurrent::run([path] { return readLibraryTree(readAll(path)); });
    const Result<PlaylistFolder> kept = co_await reading;
    if (!self || kept.isErr())
        co_return std::nullopt;
    setOffline(true, keptAt);
    co_return kept.value();
}

QCoro::Task<std::optional<Playlist>> OfflineLibrary::keptPlaylist(QString userId, QString playlistId,
                                                                  FailureKind::Kind failure) {
    if (!enabled() || !meansOffline(failure))
        co_return std::nullopt;
    const QString path = playlistPath(userId, playlistId);
    // Used only if the program is not yet offline when the read ends.
    const QDateTime keptAt = QFileInfo(path).lastModified();
    QPointer<OfflineLibrary> self(this);
    QFuture<Result<Playlist>> reading =
        QtConcurrent::run([path] { return readPlaylistContents(readAll(path)); });
    const Result<Playlist> kept = co_await reading;
    if (!self || kept.isErr())
        co_return std::nullopt;
    // The tree's time stays what the banner says once the tree is shown from disk.
    setOffline(true, _offline ? _keptAt : keptAt);
    co_return kept.value();
}

QCoro::Task<std::optional<QList<Song>>> OfflineLibrary::searchKept(QString userId, QString query) {
    if (!enabled())
        co_return std::nullopt;
    const QString tree = treePath(userId);
    const QString folder = QFileInfo(tree).absolutePath();
    const QDateTime keptAt = QFileInfo(tree).lastModified();
    QPointer<OfflineLibrary> self(this);
    QFuture<std::optional<QList<Song>>> searching =
        QtConcurrent::run([folder, tree, query] { return searchFolder(folder, tree, query); });
    std::optional<QList<Song>> found = co_await searching;
    if (!self || !found)
        co_return std::nullopt;
    // A search with no match still gets here with an empty list and turns the program offline. If
    // it is offline already, the shown time and a running grace time are left alone.
    if (!_offline)
        setOffline(true, keptAt);
    co_return found;
}

void OfflineLibrary::forgetAll() {
    QDir(_directory).removeRecursively();
    setOffline(false);
}

void OfflineLibrary::setOffline(bool offline, const QDateTime &keptAt, bool provisional) {
    // Taken before any field changes, to notice below when only the shown state differs.
    const bool wasShown = isShownOffline();
    const bool wasProvisional = std::exchange(_provisional, offline && provisional);
    // The grace time starts only on entering the provisional state; a repeated provisional call
    // must not restart it, or the offline notice could be put off again and again.
    if (_provisional && !(wasProvisional && _offline)) {
        _graceOver = false;
        _grace.start();
    } else if (!_provisional) {
        _grace.stop();
    }
    // With the same state and time, there may still be something to tell: when a provisional copy
    // is confirmed by an unreachable server, _offline stays true but isShownOffline turns from
    // false to true.
    if (offline == _offline && (!offline || keptAt == _keptAt)) {
        if (isShownOffline() != wasShown)
            Q_EMIT offlineChanged();
        return;
    }
    const bool wasOffline = _offline;
    _offline = offline;
    _keptAt = keptAt;
    if (offline && !wasOffline)
        _recheck.start();
    else if (!offline)
        _recheck.stop();
    Q_EMIT offlineChanged();
    // A copy shown only until the first answer: what answered is on screen already.
    if (wasOffline && !offline && !wasProvisional)
        Q_EMIT reachable();
}

QCoro::Task<std::optional<PlaylistFolder>> OfflineLibrary::keptTreeAtOnce(QString userId) {
    // The flag is set before the other checks, so a first call made with the switch off or without
    // a copy uses up the start-up chance too.
    const bool first = !std::exchange(_treeAsked, true);
    if (!enabled() || !(first || _offline) || !hasKeptTree(userId))
        co_return std::nullopt;
    const QString path = treePath(userId);
    const QDateTime keptAt = QFileInfo(path).lastModified();
    QPointer<OfflineLibrary> self(this);
    QFuture<Result<PlaylistFolder>> reading =
        QtConcurrent::run([path] { return readLibraryTree(readAll(path)); });
    const Result<PlaylistFolder> kept = co_await reading;
    if (!self || kept.isErr())
        co_return std::nullopt;
    if (!_offline)
        setOffline(true, keptAt, true);
    co_return kept.value();
}

QCoro::Task<std::optional<Playlist>> OfflineLibrary::keptPlaylistAtOnce(QString userId, QString playlistId) {
    const QString path = playlistPath(userId, playlistId);
    if (!enabled() || !_offline || !QFileInfo(path).isFile())
        co_return std::nullopt;
    QPointer<OfflineLibrary> self(this);
    QFuture<Result<Playlist>> reading =
        QtConcurrent::run([path] { return readPlaylistContents(readAll(path)); });
    const Result<Playlist> kept = co_await reading;
    if (!self || kept.isErr())
        co_return std::nullopt;
    co_return kept.value();
}

void OfflineLibrary::fetchFailed(FailureKind::Kind failure) {
    // A failure that comes after the program went online again changes nothing.
    if (!_offline)
        return;
    switch (failure) {
    case FailureKind::Kind::Unreachable:
        // Passing the same time keeps the banner's text, while the default `provisional` of false
        // ends the grace time, so the offline state shows at once.
        setOffline(true, _keptAt);
        break;
    case FailureKind::Kind::Refused:
    case FailureKind::Kind::LoginExpired:
    case FailureKind::Kind::Unexpected:
        setOffline(false);
        break;
    case FailureKind::Kind::NoAnswer:
    // These settle nothing about the server, so the state and a running grace time stay as they
    // are.
    case FailureKind::Kind::Other:
        break;
    }
}

void OfflineLibrary::requestCheck() {
    detach(check());
}

QCoro::Task<void> OfflineLibrary::check() {
    // The timer, a network change and a direct call can overlap; _checking lets one request run at
    // a time.
    if (!_offline || _checking)
        co_return;
    QPointer<OfflineLibrary> self(this);
    _checking = true;
    bool answered = true;
    try {
        co_await _http.get(QStringLiteral("/api/info"));
    } catch (const platform::HttpException &e) {
        // Any status, even a refusal, is the server answering.
        answered = !meansOffline(failureKindOf(e));
    } catch (...) {
    }
    if (!self)
        co_return;
    _checking = false;
    if (answered) {
        // A copy shown at start-up would otherwise wait for its own request, which may still hang.
        const bool wasProvisional = _offline && _provisional;
        // setOffline clears _provisional and sends no reachable() for a provisional copy, so the
        // flag is read before this call and the signal sent after it.
        setOffline(false);
        if (wasProvisional)
            Q_EMIT reachable();
    }
}

} // namespace orvelle
