#pragma once

// For UI tests over the library's pages: clicks that land once the pages stand still, the rows and
// song tiles found by their titles, and, for a reference server that goes away and comes back, the
// server started again on the port the program was given and the program logged in to it.
#include "support/ui_app.h"

#include "app/model/remote_file.h"
#include "reference_server_process.h"

#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvelle::test {

// The reference server with the test seed; once started, every later start is on the same port,
// so the program finds it where it was.
class ReturningServer {
public:
    // `withoutLogin`: search and info answer without a token, as a request made again before the
    // program logged in to the restarted server (which knows no token of the old one) would fail.
    // False, with the reason logged, when it did not start.
    [[nodiscard]] bool start(bool withoutLogin = false);
    void stop();

    [[nodiscard]] quint16 port() const { return _port; }
    [[nodiscard]] ReferenceServer &operator*() const { return *_server; }
    [[nodiscard]] ReferenceServer *operator->() const { return _server.get(); }

private:
    std::unique_ptr<ReferenceServer> _server;
    quint16 _port = 0;
};

// The program in `folder` as the test user left it, logged in to the running server; null when the
// login or the start failed.
[[nodiscard]] std::unique_ptr<UiApp> startLoggedIn(ReturningServer &server, const QString &folder);

// No page is moving in or out, neither in the current tab's stack nor in the window's.
[[nodiscard]] bool pagesIdle(const UiApp &ui);
// A click once no page is moving, so that it lands on the page that stays.
void tap(const UiApp &ui, QQuickItem *target);
// The two ways a person opens a row's or a tile's sheet with the mouse.
void rightClick(const UiApp &ui, QQuickItem *target);
void pressAndHold(const UiApp &ui, QQuickItem *target);
// The sheet or dialog of that name is open.
[[nodiscard]] bool opened(const UiApp &ui, const QString &name);

// The titles of the library page's rows, and the row of that title (null if none is shown).
[[nodiscard]] QStringList libraryRowTitles(const UiApp &ui);
[[nodiscard]] QQuickItem *libraryRow(const UiApp &ui, const QString &title);
// The same for the song tiles of a playlist page.
[[nodiscard]] QStringList songTileTitles(const UiApp &ui);
[[nodiscard]] QQuickItem *songTile(const UiApp &ui, const QString &title);
// The song tile of that row of the list, null while it is not made.
[[nodiscard]] QQuickItem *songTileAt(const UiApp &ui, int row);
// A tile's download indicator, and the state it shows ("remote", "downloaded", ...).
[[nodiscard]] QQuickItem *songTileIndicator(const QQuickItem *tile);
[[nodiscard]] QString songTileStatus(const QQuickItem *tile);
// The row of that title on the downloaded songs page.
[[nodiscard]] QQuickItem *downloadedSongRow(const UiApp &ui, const QString &title);

// Opens the playlist page and waits until its songs are shown and the page stands still.
void openPlaylist(const UiApp &ui, const QString &playlistId);

// The reference server with a generated library instead of the test seed: one playlist of `songs`
// songs, every song's file the same melody (wav). The playlist's id, and the song and the file at
// each row of it.
[[nodiscard]] ReferenceServer::Options generatedPlaylistServer(int songs);
[[nodiscard]] QString generatedPlaylistId();
[[nodiscard]] QString generatedSongId(int row);
[[nodiscard]] RemoteFile generatedFile(int row);

// "Keep the library for offline use", set through the settings and waited for.
void setOfflineLibrary(const UiApp &ui, bool on);

} // namespace orvelle::test
