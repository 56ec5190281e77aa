// Every endpoint the client calls against every way the server can fail it, driven through the same
// state holders the screens use. Each cell gets a fresh server and a fresh login; afterwards the
// stored login (settings entry and keyring token) and the settings file must be as they were, and
// a restart must still find the login.
#include "integration/api/api_harness.h"

#include "app/model/remote_file.h"
#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_cubit.h"
#include "app/service/api/artwork/artwork_repository.h"
#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/download/download_api.h"
#include "app/service/api/download/download_cubit.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/api/playlist/playlist_api.h"
#include "app/service/api/playlist/playlist_cubit.h"
#include "app/service/api/playlist/playlist_repository.h"
#include "app/service/api/playlists/playlists_api.h"
#include "app/service/api/playlists/playlists_cubit.h"
#include "app/service/api/playlists/playlists_repository.h"
#include "app/service/api/requests/requests_api.h"
#include "app/service/api/requests/requests_cubit.h"
#include "app/service/api/requests/requests_repository.h"
#include "app/service/api/search/search_cubit.h"
#include "app/service/api/songs/songs_api.h"
#include "app/service/api/status/server_status_api.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/util/app_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>

#include <functional>

using namespace orvelle;
using namespace orvelle::test;

namespace {

// Each value needs an entry in faultClasses, which puts it into the table, and a case in the
// switch of faultTable, which turns it into a rule for the server. Where an endpoint does not end
// in its usual failure, its `special` map needs an entry too.
enum class Fault {
    Refused,
    Unauthorized,
    Forbidden,
    NotFound,
    ServerError,
    WrongShape,
    Malformed,
    CutShort,
    Slow,
    Drip,
    Oversize,
    WebPage
};

// One column of the table. The text is left empty for the wrong shape, the malformed JSON and the
// web page: there the exchange itself succeeds and only the reading of the body can fail, so the
// client has no error of its own to report.
struct FaultClass {
    Fault fault;
    const char *name;
    QString clientText; // the HTTP client's text for the failed exchange, where it fails as one
};

// The rows of the test refer to these entries by index, and the names become part of the row
// names. The texts have to match the HTTP client's messages exactly, as they are inserted into the
// expected outcome and compared as a whole.
const QList<FaultClass> faultClasses{
    {Fault::Refused, "connection refused", QStringLiteral("Connection refused")},
    {Fault::Unauthorized, "401", QStringLiteral("HTTP 401 Unauthorized")},
    {Fault::Forbidden, "403", QStringLiteral("HTTP 403 Forbidden")},
    {Fault::NotFound, "404", QStringLiteral("HTTP 404 Not Found")},
    {Fault::ServerError, "500", QStringLiteral("HTTP 500 Internal Server Error")},
    {Fault::WrongShape, "wrong JSON shape", {}},
    {Fault::Malformed, "malformed JSON", {}},
    {Fault::CutShort, "body cut short", QStringLiteral("Connection closed")},
    {Fault::Slow, "slower than the time limit", QStringLiteral("Timed out")},
    {Fault::Drip, "a byte now and then", QStringLiteral("Timed out")},
    {Fault::Oversize, "answer beyond the cap", QStringLiteral("Answer too large")},
    {Fault::WebPage, "web page with 200", {}},
};

// The client gives up after this long without a byte; the slow server waits longer than a download's
// limit (twice this).
constexpr int idleLimitMs = 1000;
// 5000 ms is well above the idle limit of 1000 ms and the 2000 ms of a download, and also above
// the deadline of 2500 ms, so no call can still succeed by waiting long enough.
constexpr int slowDelayMs = 5000;
// The dripping server sends a byte well within the idle limit, so only the request's deadline or a
// download's lowest rate (1 KiB/s over the window) ends it.
constexpr int deadlineMs = 2500;
// At one byte every 300 ms about 5 bytes arrive in this window, where the lowest rate asks for
// 1536. The gaps stay far below the idle limit of 1000 ms, so that limit never ends the dripping
// transfer.
constexpr int rateWindowMs = 1500;
constexpr int dripEveryMs = 300;
// Answers are capped at this; the oversized ones carry twice as much.
constexpr qint64 maxAnswerBytes = qint64(1) << 20;

// The start of the paths below which the server keeps the test user's folders and playlists. It
// has to name the user the harness logs in as, or the injected rules would not match the client's
// requests.
const QString user = QStringLiteral("/api/users/user-tester");

// Everything start-up wires, over one harness (HTTP client, settings, keyring, login).
struct Rig {
    // Every API shares the harness's HTTP client, and the holders that need the login share its
    // auth object. The harness must therefore outlive the rig, which is why faultTable releases
    // the rig first.
    explicit Rig(ApiHarness &h)
        : playlistsApi(*h.http)
        , playlists(playlistsApi, *h.auth)
        , playlistsCubit(playlists)
        , playlistApi(*h.http)
        , playlist(playlistApi, *h.auth)
        , songsApi(*h.http)
        , search(songsApi, std::chrono::milliseconds(0))
        , statusApi(*h.http)
        , status(statusApi)
        , requestsApi(*h.http)
        , requests(requestsApi)
        , requestsCubit(requests)
        , downloadApi(*h.http)
        , download(downloadApi)
        , downloadCubit(download)
        , artworkApi(*h.http)
        , artwork({}, artworkApi)
        , harness(h) {}

    // Members are built in the order of their declaration, whatever the order of the initializer
    // list. Each repository or state holder refers to an object declared above it, so moving a
    // member up could hand its constructor something not yet built.
    PlaylistsApi playlistsApi;
    PlaylistsRepository playlists;
    PlaylistsCubit playlistsCubit;
    PlaylistApi playlistApi;
    PlaylistRepository playlist;
    SongsApi songsApi;
    SearchCubit search;
    ServerStatusApi statusApi;
    ServerStatusCubit status;
    RequestsApi requestsApi;
    RequestsRepository requests;
    RequestsCubit requestsCubit;
    DownloadApi downloadApi;
    DownloadRepository download;
    DownloadCubit downloadCubit;
    ArtworkApi artworkApi;
    ArtworkRepository artwork;
    // Kept for the log-in endpoint, which makes its own AuthCubit on the harness's auth object.
    ApiHarness &harness;
};

// "Kind: message", or the kind alone when the state carries no message.
template <typename Holder> QString stateOf(const Holder &holder, const QString &message = {}) {
    return message.isEmpty() ? holder.kindName() : holder.kindName() + QStringLiteral(": ") + message;
}

// Every file below `dir`, relative to it, sorted.
QStringList filesBelow(const QString &dir) {
    // Hidden and system files are included, so a leftover cannot escape the check by its name.
    // Folders are not listed, and a folder that does not exist gives an empty list.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, and the result becomes part of a text that is compared.
    out.sort();
    return out;
}

// A change of the loaded tree: what the change answered ("ok" or its reason), then the states the
// library holder went through, if any.
QString changeOutcome(Rig &rig,
                      const std::function<QCoro::Task<std::optional<QString>>(PlaylistsCubit &)> &change) {
    // Attached after the tree was loaded and before the change starts, so it holds the states of
    // this change and none from the loading.
    KindRecorder rec(rig.playlistsCubit);
    const std::optional<QString> reason = waitValue(change(rig.playlistsCubit));
    // No reason means success. A change that failed without a new state gives its reason alone,
    // while a successful one reads like `ok → PlaylistsLoading, PlaylistsLoaded`. A failed change
    // that still emitted a state would get the arrow too and so miss its expected text.
    QString out = reason.value_or(QStringLiteral("ok"));
    if (!rec.kinds.isEmpty())
        out += QStringLiteral(" → ") + rec.kinds.join(QStringLiteral(", "));
    return out;
}

// Puts state, presence of the song and folder content into one text, so that one comparison covers
// them all. Success gives `DownloadLoaded, downloaded, files: file-flac.flac`; a clean failure
// gives `DownloadError, files: ` with nothing after the last blank.
QString downloadOutcome(Rig &rig) {
    RemoteFile file;
    file.id = QStringLiteral("file-flac");
    file.format = QStringLiteral("flac");
    QCoro::waitFor(rig.downloadCubit.downloadAndPrepareFile(file));
    return rig.downloadCubit.kindName() + (file.isDownloaded() ? QStringLiteral(", downloaded") : QString()) +
           QStringLiteral(", files: ") +
           filesBelow(RemoteFile::getDownloadDirectory()).join(QLatin1Char(' '));
}

// Counts all files below the support directory, which is new for each cell, so a partial or
// misplaced file is counted as well. The text reads `, 0 cover files` or `, 1 cover file`.
QString coverFiles() {
    const int n = int(filesBelow(appSupportDirectory()).size());
    return QStringLiteral(", %1 cover file%2").arg(n).arg(n == 1 ? "" : "s");
}

// One endpoint: how the screens call it, and what each fault ends in. The default outcome of a fault
// is `failed` with the client's text for it; `special` holds the rest.
struct Endpoint {
    // Used in the row's name, together with the name of the fault.
    QString name;
    QByteArray method;
    // Has to be the path the client requests in `call`, since the server matches its fault rule
    // against path and method.
    QString path;
    // Sent along with the wrong shape and the web page, so that the client accepts the status and
    // goes on to the body.
    int okStatus;          // the success status the client takes
    QJsonValue wrongShape; // a body of the wrong shape, sent with okStatus
    bool needsTree;        // the library tree is loaded before the fault
    // Performs the request to its end and returns the outcome as text, which is then compared with
    // expected().
    std::function<QString(Rig &)> call;
    QString failed; // %1: the client's text for the failure
    // Looked up before `failed`, so an entry here replaces the usual outcome of that fault
    // completely; `%1` is not filled in.
    QHash<Fault, QString> special;

    // Looks for an outcome in three steps: the fault's own entry, then for a web page the entry
    // for malformed JSON, then the general failure. For example, a refused log-in has no entry of
    // its own and gives `AuthError: Exception: Network error: Connection refused`.
    [[nodiscard]] QString expected(const FaultClass &f) const {
        if (special.contains(f.fault))
            return special.value(f.fault);
        // A page where JSON was expected reads as any other broken JSON.
        if (f.fault == Fault::WebPage && special.contains(Fault::Malformed))
            return special.value(Fault::Malformed);
        // The text is inserted only where there is a place for it, because QString::arg warns when
        // the marker is missing.
        return failed.contains(QStringLiteral("%1")) ? failed.arg(f.clientText) : failed;
    }
};

// Both values are valid JSON, so parsing succeeds and only the check of the shape can refuse them.
// The array goes to endpoints that expect an object, the object to those that expect an array or a
// file.
const QJsonArray anArray{QStringLiteral("not"), QStringLiteral("this")};
const QJsonObject anObject{{QStringLiteral("unexpected"), true}};

// Builds the list anew on each call. It is called once to make the rows and again in every cell,
// which picks its endpoint by index, so the order must not depend on anything that changes between
// calls.
QList<Endpoint> endpoints() {
    const QString treeChanged = QStringLiteral("ok → PlaylistsLoading, PlaylistsLoaded");
    const QString notATree = QStringLiteral("PlaylistFolder: the answer is not a JSON object");
    // The ellipsis at the end tells matches() to compare only the beginning. What follows is the
    // detail of the parse error, which the table leaves open.
    const QString badJson = QStringLiteral("Invalid JSON: …");
    QList<Endpoint> list;

    list.append(
        {QStringLiteral("log-in"),
         "POST",
         QStringLiteral("/api/users/login"),
         200,
         anArray,
         false,
         [](Rig &rig) {
             // Logs in again on top of the login the harness already stored. A failed attempt must
             // leave that older login as it was, which faultTable checks after the call.
             AuthCubit cubit(*rig.harness.auth);
             QCoro::waitFor(cubit.login(ReferenceServer::testUserName(), ReferenceServer::testPassword()));
             return stateOf(cubit, cubit.message());
         },
         QStringLiteral("AuthError: Exception: Network error: %1"),
         {{Fault::Unauthorized, QStringLiteral("AuthError: Exception: Invalid username or password")},
          {Fault::WrongShape,
           QStringLiteral("AuthError: Exception: Invalid login answer: not a JSON object")},
          {Fault::Malformed, QStringLiteral("AuthError: Exception: Invalid login answer: ") + badJson}}});

    // The general outcome has no `%1`: when the exchange itself fails, the state is the bare kind
    // without a message. Only an answer that arrived but cannot be read adds a text.
    list.append({QStringLiteral("server info"),
                 "GET",
                 QStringLiteral("/api/info"),
                 200,
                 anArray,
                 false,
                 [](Rig &rig) {
                     QCoro::waitFor(rig.status.getServerInfo());
                     return stateOf(rig.status, rig.status.message());
                 },
                 QStringLiteral("ServerStatusError"),
                 {{Fault::WrongShape,
                   QStringLiteral(
                       "ServerStatusError: Exception: Invalid server info: the answer is not a JSON object")},
                  {Fault::Malformed,
                   QStringLiteral("ServerStatusError: Exception: Invalid server info: ") + badJson}}});

    // Does not ask for the tree to be loaded beforehand, since loading it is the very call under
    // test.
    list.append({QStringLiteral("library tree"),
                 "GET",
                 user + QStringLiteral("/folders"),
                 200,
                 anArray,
                 false,
                 [](Rig &rig) {
                     QCoro::waitFor(rig.playlistsCubit.fetchPlaylists());
                     return stateOf(rig.playlistsCubit, rig.playlistsCubit.message());
                 },
                 QStringLiteral("PlaylistsError: Exception: Exception: Error parsing: %1"),
                 {{Fault::WrongShape,
                   QStringLiteral("PlaylistsError: Exception: Exception: Error parsing: ") + notATree},
                  {Fault::Malformed,
                   QStringLiteral("PlaylistsError: Exception: Exception: Error parsing: ") + badJson}}});

    // The changes of the tree: those answering with the tree read it, the deletions do not.
    struct Change {
        // A shorter form of Endpoint for the changes, which differ only in the request, the verb
        // of the error text and whether the answer is read. The loop below turns each one into a
        // full endpoint.
        QString name;
        QByteArray method;
        QString path;
        int okStatus;
        // Fills the error text: `creating playlist` gives `Exception: Error creating playlist: `
        // followed by the client's text or the parse error.
        QString verb; // "Error <verb>: "
        std::function<QCoro::Task<std::optional<QString>>(PlaylistsCubit &)> run;
        // Decides which body counts as the wrong shape and which faults still end in success.
        bool readsTree;
        QString success = {};
    };
    // Method and path have to describe the request that the function in the same entry makes. The
    // ids have to exist in the server's test library, as an unknown one could fail for a reason of
    // its own instead of the injected one.
    const QList<Change> changes{
        {QStringLiteral("create playlist"), "POST", user + QStringLiteral("/playlists"), 201,
         QStringLiteral("creating playlist"),
         [](PlaylistsCubit &c) { return c.createPlaylist(QStringLiteral("New")); }, true},
        {QStringLiteral("create folder"), "POST", user + QStringLiteral("/folders"), 201,
         QStringLiteral("creating playlist folder"),
         [](PlaylistsCubit &c) { return c.createFolder(QStringLiteral("New")); }, true},
        {QStringLiteral("rename playlist"), "PATCH", user + QStringLiteral("/playlists/pl-loud/rename"), 200,
         QStringLiteral("renaming playlist"),
         [](PlaylistsCubit &c) {
             return c.renamePlaylist(QStringLiteral("pl-loud"), QStringLiteral("Louder"));
         },
         true},
        {QStringLiteral("rename folder"), "PATCH", user + QStringLiteral("/folders/folder-empty/rename"), 200,
         QStringLiteral("renaming folder"),
         [](PlaylistsCubit &c) {
             return c.renameFolder(QStringLiteral("folder-empty"), QStringLiteral("Full"));
         },
         true},
        {QStringLiteral("move playlist"), "PATCH", user + QStringLiteral("/playlists/pl-loud/move"), 200,
         QStringLiteral("moving playlist"),
         [](PlaylistsCubit &c) {
             return c.movePlaylist(QStringLiteral("pl-loud"), QStringLiteral("folder-empty"));
         },
         true},
        {QStringLiteral("move folder"), "PATCH", user + QStringLiteral("/folders/folder-empty/move"), 200,
         QStringLiteral("moving folder"),
         [](PlaylistsCubit &c) {
             return c.moveFolder(QStringLiteral("folder-empty"), QStringLiteral("folder-rock"));
         },
         true},
        {QStringLiteral("delete playlist"), "DELETE", user + QStringLiteral("/playlists/pl-old-gold"), 204,
         QStringLiteral("deleting playlist"),
         [](PlaylistsCubit &c) { return c.deletePlaylist(QStringLiteral("pl-old-gold")); }, false},
        {QStringLiteral("delete folder"), "DELETE", user + QStringLiteral("/folders/folder-empty"), 204,
         QStringLiteral("deleting folder"),
         [](PlaylistsCubit &c) { return c.deleteFolder(QStringLiteral("folder-empty")); }, false},
        {QStringLiteral("add song"), "POST", user + QStringLiteral("/playlists/pl-loud/songs"), 200,
         QStringLiteral("adding song to playlist"),
         [](PlaylistsCubit &c) {
             return c.addSongToPlaylist(QStringLiteral("pl-loud"), QStringLiteral("song-wav"));
         },
         true, QStringLiteral("ok → PlaylistsLoaded")},
        {QStringLiteral("remove song"), "DELETE",
         user + QStringLiteral("/playlists/pl-loud/songs/song-mp3-vbr"), 204,
         QStringLiteral("removing song from playlist"),
         [](PlaylistsCubit &c) {
             return c.removeSongFromPlaylist(QStringLiteral("pl-loud"), QStringLiteral("song-mp3-vbr"));
         },
         false},
    };
    for (const Change &c : changes) {
        const QString error = QStringLiteral("Exception: Error ") + c.verb + QStringLiteral(": ");
        // The function is copied into the lambda, because the list of changes is gone once
        // endpoints() returns while the endpoint lives on. The library tree is asked for in each
        // case, since every change works on a loaded tree.
        Endpoint e{c.name,
                   c.method,
                   c.path,
                   c.okStatus,
                   c.readsTree ? QJsonValue(anArray) : QJsonValue(anObject),
                   true,
                   [run = c.run](Rig &rig) { return changeOutcome(rig, run); },
                   error + QStringLiteral("%1"),
                   {}};
        if (c.readsTree) {
            // Only the two faults of the body need their own text. All others use the general one
            // with the client's text, and the web page takes the entry for malformed JSON.
            e.special = {{Fault::WrongShape, error + notATree}, {Fault::Malformed, error + badJson}};
        } else {
            // The answer is not read: any body with an accepted status is a success, and so is an
            // empty answer cut short (there is nothing to cut).
            e.okStatus = 200;
            // The web page is not listed because expected() uses the malformed entry for it. The
            // refused connection, the four error statuses and the slow answer are left to the
            // general failure.
            e.special = {{Fault::WrongShape, treeChanged},
                         {Fault::Malformed, treeChanged},
                         {Fault::CutShort, treeChanged},
                         {Fault::Drip, treeChanged},
                         {Fault::Oversize, treeChanged}};
        }
        // `e` is complete only here: the branches above set the special outcomes and, for the
        // deletions, a different status.
        list.append(e);
    }

    list.append(
        {QStringLiteral("playlist contents"),
         "GET",
         user + QStringLiteral("/playlists/pl-loud"),
         200,
         anArray,
         false,
         [](Rig &rig) {
             QObject owner;
             // The cubit gets `owner` as its parent, so it must not be used after this function.
             // Its state is turned into text before `owner` goes out of scope.
             PlaylistCubit *cubit = rig.playlist.createCubit(QStringLiteral("pl-loud"), &owner);
             QCoro::waitFor(cubit->fetchPlaylistContents(QStringLiteral("pl-loud")));
             return stateOf(*cubit, cubit->message());
         },
         QStringLiteral("PlaylistError: Exception: Exception: Error fetching playlist: %1"),
         {{Fault::WrongShape, QStringLiteral("PlaylistError: Exception: Exception: Error fetching playlist: "
                                             "Playlist: the answer is not a JSON object")},
          {Fault::Malformed,
           QStringLiteral("PlaylistError: Exception: Exception: Error fetching playlist: ") + badJson}}});

    // The only JSON endpoint here whose answer is an array, so an object serves as the wrong
    // shape. The path stands without the search term, which is not part of the rule.
    list.append(
        {QStringLiteral("search"),
         "GET",
         QStringLiteral("/api/songs/search"),
         200,
         anObject,
         false,
         [](Rig &rig) {
             QCoro::waitFor(rig.search.searchSongs(QStringLiteral("blue")));
             return stateOf(rig.search, rig.search.message());
         },
         QStringLiteral("SearchError: Exception: %1"),
         {{Fault::WrongShape,
           QStringLiteral("SearchError: Exception: Invalid search answer: the answer is not a JSON array")},
          {Fault::Malformed, QStringLiteral("SearchError: Exception: Invalid search answer: ") + badJson}}});

    // A refusal's own message is shown; the injected ones say "Injected fault". The answer is not
    // read, so a success status with any body is a success.
    list.append({QStringLiteral("music request"),
                 "POST",
                 QStringLiteral("/api/mails"),
                 201,
                 anArray,
                 false,
                 [](Rig &rig) {
                     // The general failure has a fixed text without the client's reason, so a
                     // refused connection and a timeout look the same. Since the body is not read,
                     // a web page with status 201 counts as success as well, by way of the
                     // malformed entry.
                     QCoro::waitFor(rig.requestsCubit.submitRequest(QStringLiteral("More jazz"),
                                                                    QStringLiteral("song")));
                     return stateOf(rig.requestsCubit, rig.requestsCubit.message());
                 },
                 QStringLiteral("RequestsFailure: Exception: Failed to submit request"),
                 {{Fault::Unauthorized, QStringLiteral("RequestsFailure: Exception: Injected fault")},
                  {Fault::Forbidden, QStringLiteral("RequestsFailure: Exception: Injected fault")},
                  {Fault::NotFound, QStringLiteral("RequestsFailure: Exception: Injected fault")},
                  {Fault::ServerError, QStringLiteral("RequestsFailure: Exception: Injected fault")},
                  {Fault::WrongShape, QStringLiteral("RequestsSuccess")},
                  {Fault::Malformed, QStringLiteral("RequestsSuccess")}}});

    // The song file is kept when it is audio: a JSON body or a page is a failed download, as is a
    // failed or dripping transfer, and leaves nothing in the download folder. A file is not capped
    // (the padded one is the song with blanks after its end).
    list.append({QStringLiteral("song download"),
                 "GET",
                 QStringLiteral("/api/songs/download/file-flac"),
                 200,
                 anObject,
                 false,
                 downloadOutcome,
                 QStringLiteral("DownloadError, files: "),
                 {{Fault::Oversize, QStringLiteral("DownloadLoaded, downloaded, files: file-flac.flac")}}});

    // A cover that is not an image counts as none and is not kept; like a song file, a cover is a
    // download and has no cap.
    list.append({QStringLiteral("cover (list)"),
                 "GET",
                 QStringLiteral("/api/images/covers/album-blue/lq"),
                 200,
                 anObject,
                 false,
                 [](Rig &rig) {
                     QObject owner;
                     ArtworkCubit *cubit = rig.artwork.createCubit(&owner);
                     QCoro::waitFor(cubit->loadImage(QStringLiteral("album-blue")));
                     // Adds the number of stored files to the kind, so a cover that was refused
                     // but still written to disk fails the cell.
                     return cubit->kindName() + coverFiles();
                 },
                 QStringLiteral("ArtworkError, 0 cover files"),
                 {{Fault::Oversize, QStringLiteral("ArtworkVisible, 1 cover file")}}});

    // Asks the repository directly instead of a cubit and so sees the reason of the failure. A
    // dripping cover ends with `Transfer too slow` and not with the `Timed out` of the JSON
    // endpoints, because a download is ended by its lowest rate and not by the request's deadline.
    list.append(
        {QStringLiteral("cover (player)"),
         "GET",
         QStringLiteral("/api/images/covers/album-blue/hq"),
         200,
         anObject,
         false,
         [](Rig &rig) {
             QString out;
             // The failure is expected as a result, not as an exception. One that is thrown
             // becomes a text starting with `thrown: `, which no expectation has, so the cell
             // fails and shows the message.
             try {
                 const Result<ArtworkData> r =
                     waitValue(rig.artwork.getArtworkData(QStringLiteral("album-blue"), ArtQuality::hq));
                 out = r.isOk() ? QStringLiteral("ok") : r.error().toString();
             } catch (const std::exception &e) {
                 out = QStringLiteral("thrown: ") + QString::fromUtf8(e.what());
             }
             return out + coverFiles();
         },
         QStringLiteral("Exception: Failed to get artwork: %1, 0 cover files"),
         {{Fault::WrongShape, QStringLiteral("Exception: Failed to get artwork: …")},
          {Fault::Malformed, QStringLiteral("Exception: Failed to get artwork: …")},
          {Fault::Drip, QStringLiteral("Exception: Failed to get artwork: Transfer too slow, 0 cover files")},
          {Fault::Oversize, QStringLiteral("ok, 1 cover file")}}});
    return list;
}

// An expected text ending in an ellipsis is a prefix: `Invalid JSON: …` accepts any text that
// starts with `Invalid JSON: `. The ellipsis is a single QChar, so chopping one removes it.
// Without it the texts have to be equal.
bool matches(const QString &actual, const QString &expected) {
    return expected.endsWith(QStringLiteral("…")) ? actual.startsWith(expected.chopped(1))
                                                  : actual == expected;
}

// A missing file gives a text of its own, so a settings file that disappears during a cell is not
// mistaken for one that was empty.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Runs one test function over the full table of endpoints and faults. Each cell starts its own
// server, logs in, notes the stored login, injects a single fault, makes the call and compares the
// outcome text. It then takes the client down and builds a second one from the same storage to see
// that the login has survived.
class TestApiFaults : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Numbers the cells, so each one gets a directory of its own below the temporary one and finds
    // no files from earlier cells.
    int _cells = 0;

private Q_SLOTS:
    // The limits reach the client through the environment, so they are set here, before the first
    // cell builds its harness. They are much shorter than a user would want, which keeps the slow
    // and dripping cells to a few seconds each.
    void initTestCase() {
        qputenv("ORVELLE_TEST_HTTP_IDLE_LIMIT_MS", QByteArray::number(idleLimitMs));
        qputenv("ORVELLE_TEST_HTTP_DEADLINE_MS", QByteArray::number(deadlineMs));
        qputenv("ORVELLE_TEST_HTTP_RATE_WINDOW_MS", QByteArray::number(rateWindowMs));
        qputenv("ORVELLE_TEST_HTTP_MAX_ANSWER_BYTES", QByteArray::number(maxAnswerBytes));
        QVERIFY(_tmp.isValid());
    }

    void faultTable_data() {
        // The rows carry two indexes, one into endpoints() and one into faultClasses; faultTable
        // looks both up again.
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<int>("faultClass");
        const QList<Endpoint> list = endpoints();
        for (int e = 0; e < list.size(); ++e) {
            // Each endpoint meets each fault: 19 endpoints and 12 faults make 228 rows. An
            // endpoint added to the list is therefore tested against all faults without further
            // work here.
            for (int f = 0; f < faultClasses.size(); ++f)
                QTest::addRow("%s, %s", qPrintable(list[e].name), faultClasses[f].name) << e << f;
        }
    }

    void faultTable() {
        QFETCH(int, endpoint);
        QFETCH(int, faultClass);
        const Endpoint row = endpoints().at(endpoint);
        const FaultClass &fault = faultClasses.at(faultClass);

        const QString cellDir = _tmp.filePath(QString::number(++_cells));
        QVERIFY(QDir().mkpath(cellDir + QStringLiteral("/support")));
        setAppSupportDirectory(cellDir + QStringLiteral("/support/"));
        // Used for both harnesses of the cell: what the first one stores here is all the second
        // one has to find its login.
        const LoginPlace place{cellDir + QStringLiteral("/settings.json")};

        // Declared before the harness and the rig, so it is destroyed after them, also when a
        // failing check leaves the function early.
        ReferenceServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        auto h = std::make_unique<ApiHarness>(place, server.baseUrl());
        QVERIFY(h->login());
        auto rig = std::make_unique<Rig>(*h);
        // Happens before the fault is injected, so that loading the tree cannot run into it. The
        // check makes sure that a failure later on comes from the change itself.
        if (row.needsTree) {
            QCoro::waitFor(rig->playlistsCubit.fetchPlaylists());
            QCOMPARE(rig->playlistsCubit.kindName(), QStringLiteral("PlaylistsLoaded"));
        }
        // Taken after the login and the loading of the tree, so that a difference found later can
        // only come from the call under the fault.
        const QByteArray settingsBefore = fileBytes(place.settingsFile);
        const std::optional<QString> tokenBefore =
            QCoro::waitFor(h->keychain->read(AuthRepository::tokenKey));
        // Without this check, two missing tokens would later compare as equal and the cell would
        // pass without a stored login.
        QVERIFY(tokenBefore && !tokenBefore->isEmpty());

        // The method is needed as well as the path: the user's `/folders` serves both the GET of
        // the library tree and the POST that creates a folder.
        QJsonObject rule{{QStringLiteral("path"), row.path},
                         {QStringLiteral("method"), QString::fromLatin1(row.method)}};
        // There is no default case, so a compiler that warns about unhandled enum values points
        // here when a fault is added.
        switch (fault.fault) {
        case Fault::Refused:
            // Stopped only now, as the login and the tree needed a running server. The client
            // keeps the old address and finds nobody listening.
            server.stop();
            break;
        case Fault::Unauthorized:
            rule.insert(QStringLiteral("status"), 401);
            break;
        case Fault::Forbidden:
            rule.insert(QStringLiteral("status"), 403);
            break;
        case Fault::NotFound:
            rule.insert(QStringLiteral("status"), 404);
            break;
        case Fault::ServerError:
            rule.insert(QStringLiteral("status"), 500);
            break;
        case Fault::WrongShape:
            // The accepted status makes sure that the body alone is what the client can object to.
            rule.insert(QStringLiteral("status"), row.okStatus);
            rule.insert(QStringLiteral("body"), row.wrongShape);
            break;
        case Fault::Malformed:
            rule.insert(QStringLiteral("malformedJson"), true);
            break;
        case Fault::CutShort:
            rule.insert(QStringLiteral("truncate"), true);
            break;
        case Fault::Slow:
            rule.insert(QStringLiteral("delayMs"), slowDelayMs);
            break;
        case Fault::Drip:
            rule.insert(QStringLiteral("dripBytes"), 1);
            rule.insert(QStringLiteral("dripEveryMs"), dripEveryMs);
            break;
        case Fault::Oversize:
            // Twice the cap is 2097152 bytes, which a double holds exactly.
            rule.insert(QStringLiteral("padBytes"), double(2 * maxAnswerBytes));
            break;
        case Fault::WebPage:
            // A sign-in page as some networks put in place of the real answer: the status looks
            // like success and only the content is wrong.
            rule.insert(QStringLiteral("status"), row.okStatus);
            rule.insert(QStringLiteral("body"),
                        QStringLiteral("<!DOCTYPE html><html><head><title>Sign in</title></head>"
                                       "<body><form action=\"/login\"></form></body></html>"));
            rule.insert(QStringLiteral("contentType"), QStringLiteral("text/html"));
            break;
        }
        // A stopped server can take no rule, and its absence is already the fault.
        if (fault.fault != Fault::Refused)
            server.injectFault(rule);

        // Returns only when the call has ended, by success, error or time limit, so the checks
        // below do not run alongside it.
        const QString outcome = row.call(*rig);
        const QString expected = row.expected(fault);
        QVERIFY2(matches(outcome, expected),
                 qPrintable(QStringLiteral("\n   got: %1\n  want: %2").arg(outcome, expected)));
        if (fault.fault != Fault::Refused) {
            // The fault reached the server (and was not dodged by, say, a cached answer).
            const QJsonArray faults =
                server.request("GET", QStringLiteral("/_control/faults")).json().array();
            // Just one rule was injected into this cell's own server, so the first entry is the
            // one to look at.
            QVERIFY(!faults.isEmpty() &&
                    faults.first().toObject().value(QStringLiteral("hits")).toInt() >= 1);
        }

        // The stored login and the settings are untouched, and a restart finds the same login.
        rig.reset();
        // The rig is gone by now, since it refers to the harness, but the harness is still there
        // because its keychain is read next. Any change the holders make while being destroyed
        // would show up here too.
        QCOMPARE(fileBytes(place.settingsFile), settingsBefore);
        QCOMPARE(QCoro::waitFor(h->keychain->read(AuthRepository::tokenKey)), tokenBefore);
        // The first client has to be gone before the second one opens the same settings file and
        // keyring, as it would be after a real restart.
        h.reset();
        ApiHarness restarted(place, QString());
        AuthCubit auth(*restarted.auth);
        // No login is made on the second harness, so being authenticated can only come from what
        // the first one stored.
        QCOMPARE(auth.kindName(), QStringLiteral("AuthAuthenticated"));
        QCOMPARE(auth.userId(), ReferenceServer::testUserId());
        // The user can be dereferenced because the check of the state above returns from the
        // function when nobody is logged in.
        QCOMPARE(restarted.auth->loggedInUser()->token, *tokenBefore);
        // Comes last, since it ends the login that the comparisons above read.
        QCoro::waitFor(restarted.auth->logout());
    }
};

// No display is needed: the state holders run without any screen, on the event loop alone.
QTEST_GUILESS_MAIN(TestApiFaults)
#include "test_api_faults.moc"
