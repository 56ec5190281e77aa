/*
 * Drives the library pages through the UI as a test needs it: finds delegates by indexed object
 * names, clicks them, and waits for page movement to end. The row and tile lookups share two
 * helpers that walk the indexes and read a title item inside each delegate. The mouse helpers
 * bring a target into view or wait for the pages first, because a point taken from a moving item
 * would miss it. The rest starts a server again on its earlier port and builds ids that match the
 * generated library.
 */
#include "support/library_pages.h"

#include "app/service/preferences/settings_cubit.h"

#include <QCoroTask>
#include <QTest>

namespace orvelle::test {

namespace {

// Rows and tiles are named by their index; more than a screenful is never needed here.
constexpr int rowsLooked = 50;

// Indexes without an item are skipped, so the list holds the titles of delegates that exist now,
// in index order, and a position in it need not equal the row.
QStringList titles(const UiApp &ui, const QString &itemName, const QString &titleName) {
    QStringList out;
    for (int i = 0; i < rowsLooked; ++i) {
        if (QQuickItem *item = ui.item(itemName.arg(i)))
            out.append(text(UiApp::itemIn(item, titleName)));
    }
    return out;
}

// The first match by index wins when two rows share a title.
QQuickItem *titled(const UiApp &ui, const QString &itemName, const QString &titleName, const QString &title) {
    for (int i = 0; i < rowsLooked; ++i) {
        QQuickItem *item = ui.item(itemName.arg(i));
        if (item && text(UiApp::itemIn(item, titleName)) == title)
            return item;
    }
    return nullptr;
}

const QString libraryRowName = QStringLiteral("libraryRow%1");
const QString rowTitleName = QStringLiteral("rowTitle");
const QString songTileName = QStringLiteral("songTile%1");
const QString songTileTitleName = QStringLiteral("songTileTitle");

// Scene coordinates, rounded to whole pixels, which the mouse events take as positions in the
// view.
QPoint centreOf(const QQuickItem *target) {
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
}

} // namespace

bool ReturningServer::start(bool withoutLogin) {
    ReferenceServer::Options options;
    // The first start passes no port of its own. If that one got 40000, the next start passes
    // "--port 40000".
    if (_port != 0)
        options.extraArgs = {QStringLiteral("--port"), QString::number(_port)};
    if (withoutLogin)
        options.extraArgs.append(QStringLiteral("--no-require-auth"));
    // The assignment destroys the previous server object, if there was one.
    _server = std::make_unique<ReferenceServer>(options);
    if (!_server->start()) {
        qWarning("reference server: %s", qPrintable(_server->errorString()));
        return false;
    }
    // Stored after a successful start alone, so a failed restart keeps the earlier port for the
    // next try.
    _port = _server->port();
    return true;
}

// The server object and the port stay, so start() can follow; before the first start this does
// nothing.
void ReturningServer::stop() {
    if (_server)
        _server->stop();
}

// The server must have been started before: the arrow operator goes straight to the object that
// start() makes.
std::unique_ptr<UiApp> startLoggedIn(ReturningServer &server, const QString &folder) {
    const QString token = server->login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
    if (token.isEmpty()) {
        qWarning("the test user could not log in");
        return nullptr;
    }
    return UiApp::startLoggedIn(folder, server->baseUrl(), token);
}

bool pagesIdle(const UiApp &ui) {
    const QQuickItem *window = ui.item(QStringLiteral("windowStack"));
    // A window stack that is not found counts as idle.
    return ui.pageStackIdle() && !(window && window->property("busy").toBool());
}

void tap(const UiApp &ui, QQuickItem *target) {
    // In a helper, a failed QVERIFY records the failure and returns from the helper, not from the
    // calling test.
    QVERIFY(target);
    QTRY_VERIFY(pagesIdle(ui));
    ui.click(target);
}

void rightClick(const UiApp &ui, QQuickItem *target) {
    QVERIFY(target);
    // Scrolling moves the target, so its centre is taken after this.
    ui.reveal(target);
    QTest::mouseClick(&ui.view(), Qt::RightButton, {}, centreOf(target));
}

void pressAndHold(const UiApp &ui, QQuickItem *target) {
    QVERIFY(target);
    ui.reveal(target);
    // Taken once, so that press and release fall on the same point even if the item moves in
    // between.
    const QPoint centre = centreOf(target);
    QTest::mousePress(&ui.view(), Qt::LeftButton, {}, centre);
    // Longer than the press the controls take for a long one.
    QTest::qWait(1000);
    QTest::mouseRelease(&ui.view(), Qt::LeftButton, {}, centre);
}

// An object that does not exist counts as closed.
bool opened(const UiApp &ui, const QString &name) {
    const QObject *o = ui.object(name);
    return o && o->property("opened").toBool();
}

QStringList libraryRowTitles(const UiApp &ui) {
    return titles(ui, libraryRowName, rowTitleName);
}

QQuickItem *libraryRow(const UiApp &ui, const QString &title) {
    return titled(ui, libraryRowName, rowTitleName, title);
}

QStringList songTileTitles(const UiApp &ui) {
    return titles(ui, songTileName, songTileTitleName);
}

QQuickItem *songTile(const UiApp &ui, const QString &title) {
    return titled(ui, songTileName, songTileTitleName, title);
}

QQuickItem *songTileAt(const UiApp &ui, int row) {
    return ui.item(songTileName.arg(row));
}

QQuickItem *songTileIndicator(const QQuickItem *tile) {
    return tile ? tile->findChild<QQuickItem *>(QStringLiteral("songTileIndicator")) : nullptr;
}

QString songTileStatus(const QQuickItem *tile) {
    const QQuickItem *indicator = songTileIndicator(tile);
    // The marker also covers a tile without an indicator, and makes a failed comparison show that
    // nothing was found rather than an empty status.
    return indicator ? indicator->property("status").toString() : QStringLiteral("<no tile>");
}

QQuickItem *downloadedSongRow(const UiApp &ui, const QString &title) {
    return titled(ui, QStringLiteral("downloadedSong%1"), QStringLiteral("downloadedSongTitle"), title);
}

void openPlaylist(const UiApp &ui, const QString &playlistId) {
    ui.router().go(QStringLiteral("/library/playlist/") + playlistId);
    QTRY_VERIFY(ui.item(QStringLiteral("playlistScreen")));
    // The screen can exist before its songs are loaded, hence the separate wait. A playlist
    // without songs would time out here.
    QTRY_VERIFY(!songTileTitles(ui).isEmpty());
    QTRY_VERIFY(ui.pageStackIdle());
}

ReferenceServer::Options generatedPlaylistServer(int songs) {
    ReferenceServer::Options options;
    options.extraArgs = {QStringLiteral("--synthetic"), QStringLiteral("%1,1,0").arg(songs),
                         QStringLiteral("--synthetic-audio"), QStringLiteral("audio/melody.wav")};
    return options;
}

// The server numbers what it generates from one, in six digits.
QString generatedPlaylistId() {
    return QStringLiteral("syn-playlist-000001");
}

QString generatedSongId(int row) {
    // Rows count from zero and ids from one, padded to six digits: row 0 gives syn-song-000001,
    // row 41 gives syn-song-000042.
    return QStringLiteral("syn-song-%1").arg(row + 1, 6, 10, QLatin1Char('0'));
}

// Uses the same numbering as generatedSongId, so one row gives the song and its file.
RemoteFile generatedFile(int row) {
    return {QStringLiteral("syn-file-%1").arg(row + 1, 6, 10, QLatin1Char('0')), QStringLiteral("wav")};
}

void setOfflineLibrary(const UiApp &ui, bool on) {
    QCoro::waitFor(ui.app().settingsCubit().setOfflineLibraryEnabled(on));
    // Checks the cubit's own state as well, with retries, since the task's end alone does not show
    // the new value.
    QTRY_COMPARE(ui.app().settingsCubit().offlineLibraryEnabled(), on);
}

} // namespace orvelle::test
