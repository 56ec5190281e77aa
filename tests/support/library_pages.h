#pragma once

// For UI tests over the library's pages while the reference server goes away and comes back: the
// server started again on the port the program was given, the program logged in to it, and the
// rows and song tiles of the pages found by their titles.
#include "support/ui_app.h"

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

// A click once the current tab's page stack has stopped moving.
void tap(const UiApp &ui, QQuickItem *target);

// The titles of the library page's rows, and the row of that title (null if none is shown).
[[nodiscard]] QStringList libraryRowTitles(const UiApp &ui);
[[nodiscard]] QQuickItem *libraryRow(const UiApp &ui, const QString &title);
// The same for the song tiles of a playlist page.
[[nodiscard]] QStringList songTileTitles(const UiApp &ui);
[[nodiscard]] QQuickItem *songTile(const UiApp &ui, const QString &title);

// Opens the playlist page and waits until its songs are shown and the page stands still.
void openPlaylist(const UiApp &ui, const QString &playlistId);

// "Keep the library for offline use", set through the settings and waited for.
void setOfflineLibrary(const UiApp &ui, bool on);

} // namespace orvelle::test
