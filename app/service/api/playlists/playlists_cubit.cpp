/*
 * Holds the library tree as a state that screens watch, and runs the changes to it. Most changes
 * pass through changeLoaded or create, which refuse unless the state is Loaded, and then
 * finishChange, which waits for the server and fetches the tree anew; addSongToPlaylist shows the
 * tree from its own answer instead. Those tree requests draw numbers from _latestTreeRequest, and
 * only the holder of the newest may replace the state. The cubit can be destroyed during a wait,
 * so coroutines check a QPointer before touching it again.
 */
#include "app/service/api/playlists/playlists_cubit.h"

#include "app/service/api/playlists/playlists_repository.h"
#include "app/util/answer_reader.h"
#include "app/util/qml_bridge.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace orvelle {

namespace {

QString libraryNotLoaded() {
    return QCoreApplication::translate("PlaylistsCubit", "Library not loaded");
}

// Undefined, null and the empty string from QML all mean that no parent was given; create then
// falls back to the root folder.
std::optional<QString> parentFrom(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString id = value.toString();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

// Depth-first, the folder itself before its children, so the first match wins if an id occurs
// twice. The pointer leads into the given tree and is valid only as long as that tree is.
const PlaylistFolder *findFolder(const PlaylistFolder &folder, const QString &id) {
    if (folder.id == id)
        return &folder;
    for (const PlaylistFolder &child : folder.folders) {
        if (const PlaylistFolder *found = findFolder(child, id))
            return found;
    }
    return nullptr;
}

// Words a failure by its kind. Other has no wording and yields an empty string, which failed()
// takes as the sign to use the error's own message.
QString plainCause(FailureKind::Kind kind) {
    switch (kind) {
    case FailureKind::Kind::Unreachable:
    case FailureKind::Kind::NoAnswer:
        return QCoreApplication::translate("PlaylistsCubit", "Cannot reach the server");
    case FailureKind::Kind::Refused:
        return QCoreApplication::translate("PlaylistsCubit", "The server refused the request");
    case FailureKind::Kind::LoginExpired:
        return QCoreApplication::translate("PlaylistsCubit", "Your login has expired");
    case FailureKind::Kind::Unexpected:
        return QCoreApplication::translate("PlaylistsCubit", "The server sent something unexpected");
    case FailureKind::Kind::Other:
        break;
    }
    return {};
}

} // namespace

// Reports a failure in two forms. For Unreachable the signal says "Cannot reach the server", while
// the caller gets the error's toString(). It emits, so after a wait it may be called only if the
// cubit still exists.
QString PlaylistsCubit::failed(const Exception &error) {
    const QString cause = plainCause(error.kind());
    Q_EMIT changeFailed(cause.isEmpty() ? error.message().value_or(error.toString()) : cause);
    return error.toString();
}

QString PlaylistsCubit::failed(const QString &reason) {
    Q_EMIT changeFailed(reason);
    return reason;
}

PlaylistsCubit::PlaylistsCubit(PlaylistsRepository &repository, QObject *parent)
    : StateHolder(std::make_shared<const PlaylistsInitial>(), parent)
    , _repository(repository) {}

// Swaps the state and hands the old tree to release. Going from Loaded A through Loading to Loaded
// B parks A in _replacedTree at the first step and releases it at the second; going straight from
// A to B releases A at once.
void PlaylistsCubit::replaceState(std::shared_ptr<const PlaylistsState> next) {
    // Keeps the old state alive past emitState; otherwise its last reference could go there and
    // free a large tree on the event loop.
    std::shared_ptr<const PlaylistsState> previous = state();
    emitState(std::move(next));
    if (!previous || previous == state())
        return;
    // A tree replaced by the loading state waits for the answer: freeing it beside the start of the
    // next transfer stalled the event loop for tens of milliseconds with a 500,000-song tree.
    if (previous->rootFolder() && state()->kind() == PlaylistsState::Kind::Loading) {
        release(std::exchange(_replacedTree, std::move(previous)));
        return;
    }
    // Moved, not copied: release hands a tree on only at a use count of one, and a reference left
    // here would make it two.
    release(std::move(previous));
    release(std::exchange(_replacedTree, nullptr));
}

// Sends the destruction of a tree to the background if this is its last reference. While others
// hold the state, only this reference is dropped.
void PlaylistsCubit::release(std::shared_ptr<const PlaylistsState> old) {
    if (old && old->rootFolder() && old.use_count() == 1) {
        // The last reference goes with the task; the shared lists count their references atomically.
        detail::releaseInBackground(std::move(old));
    }
}

QVariant PlaylistsCubit::rootFolderValue() const {
    const auto &root = state()->rootFolder();
    return root ? QVariant::fromValue(*root) : QVariant();
}

// Shows up to three states in turn: loading, the kept tree if there is one, then the server's tree
// or the error. A newer tree request makes this one stop without a word after its current wait.
QCoro::Task<void> PlaylistsCubit::fetchPlaylists() {
    QPointer<PlaylistsCubit> self(this);
    // If this request holds 4 and a later one draws 5, the checks below find 4 != 5 and leave the
    // state alone, even if this answer comes last.
    const quint64 ticket = ++_latestTreeRequest;
    const detail::HeapBusy busy;
    replaceState(std::make_shared<const PlaylistsLoading>());
    std::optional<PlaylistFolder> kept = co_await _repository.keptTreeAtOnce();
    // `self` is tested first because _latestTreeRequest cannot be read once the cubit is gone.
    if (!self || ticket != _latestTreeRequest)
        co_return;
    const bool keptShown = kept.has_value();
    if (kept)
        replaceState(std::make_shared<const PlaylistsLoaded>(std::move(*kept)));
    std::optional<Result<PlaylistFolder>> outcome;
    try {
        outcome = co_await _repository.getRootPlaylistFolder(keptShown);
    } catch (const std::exception &e) {
        // Turned into an ordinary error so that the state does not stay at loading.
        outcome = Result<PlaylistFolder>::err(QString::fromUtf8(e.what()));
    }
    if (!self || ticket != _latestTreeRequest)
        co_return;
    // No answer at all: the kept tree stays.
    if (keptShown && outcome->isErr() && FailureKind::isWithoutAnswer(outcome->error().kind()))
        co_return;
    if (outcome->isOk())
        replaceState(std::make_shared<const PlaylistsLoaded>(outcome->takeValue()));
    else
        replaceState(
            std::make_shared<const PlaylistsError>(outcome->error().toString(), outcome->error().kind()));
}

// Waits for a change already under way, then reloads the tree. A tree in the change's answer is
// dropped in favour of that fetch, so changes with and without one end alike. nullopt means the
// change itself succeeded; if the fetch after it fails, only the state shows it.
template <typename T>
QCoro::Task<std::optional<QString>> PlaylistsCubit::finishChange(QCoro::Task<Result<T>> pending) {
    QPointer<PlaylistsCubit> self(this);
    std::optional<Result<T>> outcome;
    try {
        outcome = co_await std::move(pending);
    } catch (const std::exception &e) {
        outcome = Result<T>::err(QString::fromUtf8(e.what()));
    }
    if (outcome->isErr()) {
        QString reason = self ? failed(outcome->error()) : outcome->error().toString();
        co_return reason;
    }
    if (self)
        co_await fetchPlaylists();
    co_return std::nullopt;
}

// Starts a repository method and leaves the rest to finishChange. Params is deduced from the
// method and Args from the call, so the two may differ in form, such as const QString & against
// QString.
template <typename T, typename... Params, typename... Args>
QCoro::Task<std::optional<QString>>
PlaylistsCubit::changeLoaded(QCoro::Task<Result<T>> (PlaylistsRepository::*change)(Params...), Args... args) {
    // Checked before the change is made: a task starts running as soon as it is called.
    if (state()->kind() != PlaylistsState::Kind::Loaded)
        co_return failed(libraryNotLoaded());
    co_return co_await finishChange((_repository.*change)(std::move(args)...));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::create(Creation what, QString name,
                                                           std::optional<QString> parentFolderId) {
    if (state()->kind() != PlaylistsState::Kind::Loaded)
        co_return failed(libraryNotLoaded());
    std::optional<QString> parent = std::move(parentFolderId);
    // Without a given parent the new item goes into the root folder, whose id comes from the
    // current tree.
    if (!parent && state()->rootFolder())
        parent = state()->rootFolder()->id;
    if (!parent)
        co_return failed(QCoreApplication::translate("PlaylistsCubit", "Invalid parent folder"));
    // Two statements, not one conditional: g++ 12 destroys the temporaries of a conditional inside
    // co_await twice.
    if (what == Creation::Playlist)
        co_return co_await finishChange(_repository.createPlaylist(name, *parent));
    co_return co_await finishChange(_repository.createPlaylistFolder(name, *parent));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::createPlaylist(QString name,
                                                                   std::optional<QString> parentFolderId) {
    return create(Creation::Playlist, std::move(name), std::move(parentFolderId));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::createFolder(QString name,
                                                                 std::optional<QString> parentFolderId) {
    return create(Creation::Folder, std::move(name), std::move(parentFolderId));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::renamePlaylist(QString playlistId, QString newName) {
    return changeLoaded(&PlaylistsRepository::renamePlaylist, std::move(playlistId), std::move(newName));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::renameFolder(QString folderId, QString newName) {
    return changeLoaded(&PlaylistsRepository::renameFolder, std::move(folderId), std::move(newName));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::movePlaylist(QString playlistId, QString targetFolderId) {
    return changeLoaded(&PlaylistsRepository::movePlaylist, std::move(playlistId), std::move(targetFolderId));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::moveFolder(QString folderId, QString targetFolderId) {
    return changeLoaded(&PlaylistsRepository::moveFolder, std::move(folderId), std::move(targetFolderId));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::deletePlaylist(QString playlistId) {
    return changeLoaded(&PlaylistsRepository::deletePlaylist, std::move(playlistId));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::deleteFolder(QString folderId) {
    return changeLoaded(&PlaylistsRepository::deleteFolder, std::move(folderId));
}

QCoro::Task<std::optional<QString>> PlaylistsCubit::removeSongFromPlaylist(QString playlistId,
                                                                           QString songId) {
    return changeLoaded(&PlaylistsRepository::removeSongFromPlaylist, std::move(playlistId),
                        std::move(songId));
}

// Stays Loaded throughout, with no loading state and no second fetch, because the answer already
// holds the new tree. The ids are taken by value so that they outlive the caller's strings during
// the wait.
QCoro::Task<std::optional<QString>> PlaylistsCubit::addSongToPlaylist(QString playlistId, QString songId) {
    if (state()->kind() != PlaylistsState::Kind::Loaded)
        co_return failed(QCoreApplication::translate("PlaylistsCubit", "List not loaded"));
    QPointer<PlaylistsCubit> self(this);
    // Drawing a number also drops the answer of a fetch still under way, which may show the tree
    // without the new song.
    const quint64 ticket = ++_latestTreeRequest;
    std::optional<Result<PlaylistFolder>> outcome;
    try {
        outcome = co_await _repository.addSongToPlaylist(playlistId, songId);
    } catch (const std::exception &e) {
        outcome = Result<PlaylistFolder>::err(QString::fromUtf8(e.what()));
    }
    if (outcome->isErr()) {
        QString reason = self ? failed(outcome->error()) : outcome->error().toString();
        co_return reason;
    }
    // The server's answer is the whole tree after the change, unless a newer request owns the tree.
    if (self && ticket == _latestTreeRequest)
        replaceState(std::make_shared<const PlaylistsLoaded>(outcome->takeValue()));
    // Also reached when the answered tree was passed over: the song was added, so the caller is
    // told of success.
    co_return std::nullopt;
}

// In this and the request methods below the task starts while the arguments are evaluated. A
// refusal such as "Library not loaded" has therefore been signalled before startFromQml is
// entered.
void PlaylistsCubit::requestFetchPlaylists(QObject *context, const QJSValue &done) {
    startFromQml(this, context, fetchPlaylists(), done);
}

void PlaylistsCubit::requestCreatePlaylist(const QString &name, const QVariant &parentFolderId,
                                           QObject *context, const QJSValue &done) {
    startFromQml(this, context, createPlaylist(name, parentFrom(parentFolderId)), done);
}

void PlaylistsCubit::requestCreateFolder(const QString &name, const QVariant &parentFolderId,
                                         QObject *context, const QJSValue &done) {
    startFromQml(this, context, createFolder(name, parentFrom(parentFolderId)), done);
}

void PlaylistsCubit::requestRenamePlaylist(const QString &playlistId, const QString &newName,
                                           QObject *context, const QJSValue &done) {
    startFromQml(this, context, renamePlaylist(playlistId, newName), done);
}

void PlaylistsCubit::requestRenameFolder(const QString &folderId, const QString &newName, QObject *context,
                                         const QJSValue &done) {
    startFromQml(this, context, renameFolder(folderId, newName), done);
}

void PlaylistsCubit::requestMovePlaylist(const QString &playlistId, const QString &targetFolderId,
                                         QObject *context, const QJSValue &done) {
    startFromQml(this, context, movePlaylist(playlistId, targetFolderId), done);
}

void PlaylistsCubit::requestMoveFolder(const QString &folderId, const QString &targetFolderId,
                                       QObject *context, const QJSValue &done) {
    startFromQml(this, context, moveFolder(folderId, targetFolderId), done);
}

void PlaylistsCubit::requestDeletePlaylist(const QString &playlistId, QObject *context,
                                           const QJSValue &done) {
    startFromQml(this, context, deletePlaylist(playlistId), done);
}

void PlaylistsCubit::requestDeleteFolder(const QString &folderId, QObject *context, const QJSValue &done) {
    startFromQml(this, context, deleteFolder(folderId), done);
}

void PlaylistsCubit::requestAddSongToPlaylist(const QString &playlistId, const QString &songId,
                                              QObject *context, const QJSValue &done) {
    startFromQml(this, context, addSongToPlaylist(playlistId, songId), done);
}

void PlaylistsCubit::requestRemoveSongFromPlaylist(const QString &playlistId, const QString &songId,
                                                   QObject *context, const QJSValue &done) {
    startFromQml(this, context, removeSongFromPlaylist(playlistId, songId), done);
}

// Searches the current tree and returns a copy, which stays valid when the state is replaced. An
// empty id means the root; an unknown id or a state without a tree gives an invalid QVariant.
QVariant PlaylistsCubit::folderById(const QString &folderId) const {
    const auto &root = state()->rootFolder();
    if (!root)
        return {};
    if (folderId.isEmpty())
        return QVariant::fromValue(*root);
    const PlaylistFolder *found = findFolder(*root, folderId);
    return found ? QVariant::fromValue(*found) : QVariant();
}

} // namespace orvelle
