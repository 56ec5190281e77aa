// What a screen reader and a keyboard user meet: the names, roles and states the window exposes
// through QAccessible (what the AT-SPI bridge hands to screen readers) in a walk of every screen,
// rows removed while shown, actions done through them, whole focus rings, room below the settings
// page's last line, the Quit key, and the real program's window icon under an X server.
#include "support/ui_app.h"

#include "app/service/api/auth/auth_cubit.h"
#include "app/service/music/music_player_cubit.h"
#include "app/service/offline/downloaded_songs.h"
#include "app/service/preferences/settings_cubit.h"
#include "reference_server_process.h"
#include "support/x_server.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

using namespace orvelle;
using orvelle::test::ReferenceServer;
using orvelle::test::UiApp;

namespace {

// A copy of what one accessible interface answered during the walk. It does not follow later
// changes, so tests take a new tree after each action they want to see the result of.
struct Node {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QAccessible::State state;
    // Compared by identity to tell whether an item was reached. It does not keep the object alive,
    // so it may be followed only while the item still exists.
    QObject *object = nullptr;
};

// Everything a screen reader can reach from the window, depth first; hidden parts left out.
void collect(QAccessibleInterface *iface, QList<Node> &out, int depth = 0) {
    // A node that reports itself invisible ends its whole branch, so nothing below it is listed.
    // The depth limit keeps a tree that led back into itself from recursing without end.
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 100)
        return;
    // A parent is appended before its children, which gives the list the order of the walk.
    out.append(Node{iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description),
                    iface->state(), iface->object()});
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}

QList<Node> accessibleTree(QWindow &window) {
    QList<Node> nodes;
    // The window's own interface is the root. If there is none, collect() returns at once and the
    // list is empty, which a test looking only for faults would accept; tests therefore also look
    // for nodes they expect.
    collect(QAccessible::queryAccessibleInterface(&window), nodes);
    return nodes;
}

// Judges by role alone. A list row that can be pressed is not covered here; genericFaults()
// catches it through its actions and its focusable state.
bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The controls a screen reader would announce without a name ("push button").
QStringList unnamedControls(const QList<Node> &nodes) {
    QStringList out;
    for (const Node &n : nodes) {
        // A name of blanks is as useless when read out as no name, hence the trim.
        if (isInteractive(n.role) && n.name.trimmed().isEmpty())
            out.append(QStringLiteral("%1 (role 0x%2)")
                           .arg(n.object ? n.object->objectName() : QString())
                           .arg(int(n.role), 0, 16));
    }
    return out;
}

bool contains(const QList<Node> &nodes, QAccessible::Role role, const QString &name) {
    // Role and name must both match exactly, so a heading and a static text with the same words
    // are told apart.
    return std::any_of(nodes.cbegin(), nodes.cend(),
                       [&](const Node &n) { return n.role == role && n.name == name; });
}

// The shown nodes whose name or description holds `text`, as "role name".
QStringList namesContaining(const QList<Node> &nodes, const QString &text) {
    QStringList out;
    for (const Node &n : nodes) {
        // A substring is enough, and descriptions count too: a removed song that lives on inside a
        // longer label such as "Play Meadow Song" would still be found.
        if (n.name.contains(text) || n.description.contains(text))
            out.append(QStringLiteral("0x%1 %2").arg(int(n.role), 0, 16).arg(n.name));
    }
    return out;
}

bool reachable(const QList<Node> &nodes, QObject *object) {
    // Compares objects and not names, so two rows with the same title are kept apart.
    return std::any_of(nodes.cbegin(), nodes.cend(), [&](const Node &n) { return n.object == object; });
}

// Does the action as an assistive technology would; false when the control does not offer it.
bool act(QAccessibleInterface *iface, const QString &action) {
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    // doAction() returns nothing, so an action the control lacks would go unnoticed without this
    // check. The warning lists what it does offer.
    if (!actions || !actions->actionNames().contains(action)) {
        qWarning().noquote() << "no" << action << "action among"
                             << (actions ? actions->actionNames() : QStringList());
        return false;
    }
    // True means the action was sent, not that it had an effect; callers wait for the effect
    // themselves.
    actions->doAction(action);
    return true;
}

// The ancestors of `item` that clip and the part of `item` each of them cuts away; empty when the
// item is drawn whole.
QStringList clippedBy(QQuickItem *item) {
    QStringList out;
    for (QQuickItem *a = item->parentItem(); a; a = a->parentItem()) {
        if (!a->clip())
            continue;
        // The item's own rectangle in the coordinates of this ancestor. A ring starting 2 pixels
        // left of a clipping list gets x = -2, lies outside the list's rectangle and puts the
        // list's class and object name into the result. Touching the edge still counts as inside.
        const QRectF box = item->mapRectToItem(a, QRectF(0, 0, item->width(), item->height()));
        if (!QRectF(0, 0, a->width(), a->height()).contains(box))
            out.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(a->metaObject()->className()),
                                                   a->objectName()));
    }
    return out;
}

QRectF sceneRect(QQuickItem *item) {
    // A missing item gives an empty rectangle, which callers can test for instead of a null
    // pointer.
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

QQuickItem *flickableAround(QQuickItem *item) {
    // Starts at the parent, so an item that is itself a flickable gets the one around it. List
    // views are found too, since they inherit from QQuickFlickable.
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable"))
            return p;
    }
    return nullptr;
}

// Runs a helper program to its end; its standard output, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                           int timeoutMs = 20000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // waitForFinished() is false both for a program that could not start and for one that ran past
    // the limit; a crash and a non-zero exit code are caught by the other two tests.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << program << args << "failed:" << p.readAllStandardError();
        // Matters after a timeout: the helper still runs then, and it must have ended before its
        // QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool writeSettings(const QTemporaryDir &home, const QJsonObject &values) {
    // The same place the started program looks in, because its XDG_CONFIG_HOME is set to the
    // folder of that name inside `home`.
    const QString folder = home.filePath(QStringLiteral("XDG_CONFIG_HOME/Orvelle"));
    QFile file(folder + QStringLiteral("/settings.json"));
    // The order counts: the file cannot be opened before its folder exists, and each step runs
    // only if the one before it succeeded.
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(values).toJson()) > 0;
}

QString readSetting(const QTemporaryDir &home, const QString &key) {
    QFile file(home.filePath(QStringLiteral("XDG_CONFIG_HOME/Orvelle/settings.json")));
    // No file yet, broken JSON, a missing key and a value that is not text all read as an empty
    // string, so a test can poll this while the program has not saved yet.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
}

// The real program in an X server of its own with one screen, seen with xdotool.
class Program {
public:
    // Brings things up in the order they depend on each other: X server, environment, program,
    // window. False at any step leaves the rest undone, and the destructor clears up whatever did
    // start.
    bool start(const QTemporaryDir &home, const QString &screen, const QString &scale) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        _xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || _xdotool.isEmpty()) {
            qWarning("Xvfb and xdotool are needed (scripts/bootstrap installs them)");
            return false;
        }
        // The process id spreads the first display number over 60 to 259, so that test processes
        // running side by side seldom begin at the same one: id 12345 gives 60 + 145 = 205.
        // XServer goes on from there when a number is taken.
        _server =
            std::make_unique<test::XServer>(xvfb, 60 + int(QCoreApplication::applicationPid() % 200), screen);
        if (_server->display().isEmpty())
            return false;
        // Kept in a member because xdotool needs the same DISPLAY later, not only the program.
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("DISPLAY"), _server->display());
        // Set by force, since the test process may itself run on another Qt platform and the
        // program would inherit that choice.
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        _env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        // Leaves the X server as the one display the program can find in its environment.
        _env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Each of the four folders lies inside `home`, so the program neither reads nor changes
        // the settings and data of the person running the tests.
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            _env.insert(QString::fromLatin1(var), home.filePath(QString::fromLatin1(var)));
        _program.setProcessEnvironment(_env);
        // What the program prints as errors appears among the test's own output, where it helps to
        // explain a failure.
        _program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _program.start(QStringLiteral(ORVELLE_EXECUTABLE), QStringList());
        if (!_program.waitForStarted())
            return false;
        // With --sync xdotool blocks until a visible window of this process exists; run() ends
        // that wait after its 20 seconds.
        const std::optional<QString> windows =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(_program.processId())});
        // One window id per line, and the first is taken. value(0) gives an empty string for an
        // empty list, which makes start() return false.
        _window = windows ? windows->split(u'\n', Qt::SkipEmptyParts).value(0) : QString();
        return !_window.isEmpty();
    }

    ~Program() {
        // Reached with the program still running when a test failed or did not call quit(). It is
        // stopped here, while its X server is still up.
        if (_program.state() != QProcess::NotRunning) {
            _program.kill();
            _program.waitForFinished(5000);
        }
    }

    std::optional<QString> xdotool(const QStringList &args) const { return run(_xdotool, args, _env); }
    [[nodiscard]] QString window() const { return _window; }

    // The window's place on the screen; empty when it cannot be read.
    [[nodiscard]] QRect geometry() const {
        const std::optional<QString> shape =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), _window});
        if (!shape)
            return {};
        QHash<QString, int> value;
        // The answer comes as lines such as "X=40" and "WIDTH=800", each split at its first equals
        // sign into a key and a number.
        for (const QString &line : shape->split(u'\n', Qt::SkipEmptyParts))
            value.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
        // A key that was not printed reads as 0, so an answer without a size ends up as an empty
        // rectangle too.
        return {QPoint(value.value(QStringLiteral("X")), value.value(QStringLiteral("Y"))),
                QSize(value.value(QStringLiteral("WIDTH")), value.value(QStringLiteral("HEIGHT")))};
    }

    // Ctrl+Q, and the program's normal end.
    bool quit() {
        // Key presses go to the focused window, and this server runs no window manager to give the
        // focus, so it is set first. These commands succeed with empty output, which still counts
        // because the optional then holds a value.
        return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), _window}) &&
               xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}) &&
               _program.waitForFinished(15000) && _program.exitStatus() == QProcess::NormalExit &&
               _program.exitCode() == 0;
    }

private:
    // Declared before the program, and so destroyed after it.
    std::unique_ptr<test::XServer> _server;
    QProcessEnvironment _env;
    QProcess _program;
    QString _xdotool;
    QString _window;
};

// What a screen reader must meet on a screen: a control found by its object name, with its role,
// name, the states of `stateNames` that are set (the others must not be), and actions it offers.
struct Control {
    // Looked up with UiApp::item(), so the control has to be visible as well as present.
    QString object;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    // Compared as a whole list, so entries must stand in the order stateNames() adds them:
    // disabled, checkable, checked, selected.
    QStringList states;
    // The least it must offer; further actions are not counted as a fault.
    QStringList actions;
};

// The states a control's entry speaks for: each is set exactly when the entry lists it.
QStringList stateNames(const QAccessible::State &s) {
    // The fixed order of these tests is relied on by the lists in everyScreen_data(). A state that
    // is not named here goes unchecked in everyScreen().
    QStringList out;
    if (s.disabled)
        out.append(QStringLiteral("disabled"));
    if (s.checkable)
        out.append(QStringLiteral("checkable"));
    if (s.checked)
        out.append(QStringLiteral("checked"));
    if (s.selected)
        out.append(QStringLiteral("selected"));
    return out;
}

QStringList actionsOf(QAccessibleInterface *iface) {
    // Tolerates a null interface because genericFaults() passes one for a node without an object.
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// The tree as lines, for a failure's message.
QString describe(const QList<Node> &nodes) {
    QStringList lines;
    for (const Node &n : nodes) {
        lines.append(
            QStringLiteral("0x%1 \"%2\" %3 [%4]")
                .arg(int(n.role), 0, 16)
                .arg(n.name, n.object ? n.object->objectName() : QString(), stateNames(n.state).join(u' ')));
    }
    return lines.join(u'\n');
}

// What any shown control must get right: a control a reader can press, toggle, move or focus has
// a name, it offers each action once, and its disabled and checked states are the item's own.
QStringList genericFaults(const QList<Node> &nodes) {
    QStringList out;
    for (const Node &n : nodes) {
        // The node holds copies only, so the actions are asked from the live interface.
        QAccessibleInterface *iface = n.object ? QAccessible::queryAccessibleInterface(n.object) : nullptr;
        const QStringList actions = actionsOf(iface);
        // Wider than isInteractive(): a focusable node, or one that can be pressed, toggled or
        // increased, needs a name whatever its role is. This is what covers song rows, which are
        // list items.
        const bool operable = isInteractive(n.role) || n.state.focusable ||
                              actions.contains(QAccessibleActionInterface::pressAction()) ||
                              actions.contains(QAccessibleActionInterface::toggleAction()) ||
                              actions.contains(QAccessibleActionInterface::increaseAction());
        const QString what = QStringLiteral("%1 (role 0x%2)")
                                 .arg(n.object ? n.object->objectName() : QString())
                                 .arg(int(n.role), 0, 16);
        if (operable && n.name.trimmed().isEmpty())
            out.append(what + QStringLiteral(" has no name"));
        QStringList once = actions;
        // Shrinks the copy when an action is listed twice: "Press, Press" becomes one entry
        // against two in the original.
        once.removeDuplicates();
        if (once.size() != actions.size())
            out.append(what + QStringLiteral(" offers an action twice: ") + actions.join(u','));
        auto *item = qobject_cast<QQuickItem *>(n.object);
        // The window itself and other objects that are not items have no enabled or checked
        // property to compare with.
        if (!item)
            continue;
        // Equal values are the fault here: disabled and enabled both true, or both false.
        // isEnabled() takes the item's ancestors into account, so a control inside a disabled row
        // is expected to read as disabled.
        if (bool(n.state.disabled) == item->isEnabled())
            out.append(what + QStringLiteral(" reads as ") +
                       (n.state.disabled ? QStringLiteral("disabled") : QStringLiteral("enabled")));
        const QVariant checked = item->property("checked");
        // Items without a `checked` property give an invalid value and are passed over, as are
        // those that do not present themselves as checkable.
        if (n.state.checkable && checked.isValid() && bool(n.state.checked) != checked.toBool())
            out.append(what + QStringLiteral(" reads as ") +
                       (n.state.checked ? QStringLiteral("checked") : QStringLiteral("unchecked")));
    }
    return out;
}

} // namespace

// Lets a list of these be a column of everyScreen_data(). The macro has to stand outside any
// namespace, so it follows the unnamed one.
Q_DECLARE_METATYPE(Control)

class TestAccessibility : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // One server for the whole run, so what a test changes there, such as a deleted playlist, is
    // what the later tests find.
    ReferenceServer _server;
    // Shared by most tests to save the start-up time. A test that leaves a dialog open, another
    // window size or a disabled row behind would disturb the next one, which is why so many of
    // them put things back.
    std::unique_ptr<UiApp> _ui;
    // Set by startLoggedIn() alone. It records that the application was replaced, not who is
    // logged in at the moment: a log-in typed into the dialog leaves it false, and a later log-out
    // leaves it true.
    bool _loggedIn = false;

    [[nodiscard]] QAccessibleInterface *accessible(const QString &name) const {
        // Looks for visible items only, so a hidden control gives null and a QVERIFY on the result
        // fails.
        QQuickItem *item = _ui->item(name);
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

    // The application the tests after the first share: terms accepted, the server's address set,
    // nobody logged in.
    [[nodiscard]] bool startApp() {
        // Whatever application is there is handed out as it stands, on the page the last test left
        // open.
        if (_ui)
            return true;
        const QString folder = _dir.filePath(QStringLiteral("app"));
        // Written before the UiApp is made: without the accepted terms the first page would be the
        // licence and not the tab bar waited for below.
        UiApp::prepare(folder, _server.baseUrl());
        _ui = std::make_unique<UiApp>(folder);
        return _ui->start() &&
               QTest::qWaitFor([this] { return _ui->item(QStringLiteral("navBar")) != nullptr; });
    }

    void showSettings() {
        // A failed check in a helper like this returns from the helper alone, and the test that
        // called it goes on. everyScreen() shows how to stop: it asks currentTestFailed() after
        // the call.
        QVERIFY(startApp());
        _ui->click(QStringLiteral("navDestination3"));
        QTRY_VERIFY(_ui->item(QStringLiteral("settingsScreen")));
        // Positions are read by several callers next, so the page must have finished moving in.
        _ui->settle(_ui->item(QStringLiteral("settingsScreen")));
    }

    // Scrolls the page that holds `item` to its end.
    void scrollToEnd(QQuickItem *item) {
        QQuickItem *flickable = flickableAround(item);
        QVERIFY(flickable);
        // Lets pending layout finish, since contentHeight is read only once below.
        _ui->waitFrames();
        flickable->setProperty(
            "contentY", qMax<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height()));
        _ui->waitFrames();
    }

    // The shared application, replaced by one the test user is logged in to (as after an earlier
    // run); the tests after it keep this one.
    [[nodiscard]] bool startLoggedIn() {
        if (_loggedIn)
            return true;
        // The old application ends before the next one begins, so the two do not run in one
        // process at the same time.
        _ui.reset();
        // The token comes straight from the server, which lets the application start as one that
        // was logged in earlier, without going through the dialog.
        const QString token = _server.login(ReferenceServer::testUserName(), ReferenceServer::testPassword());
        if (token.isEmpty())
            return false;
        // A folder of its own keeps the settings written by the first shared application out of
        // this one.
        _ui = UiApp::startLoggedIn(_dir.filePath(QStringLiteral("logged-in")), _server.baseUrl(), token);
        // When the start failed, both stay unset and the next test that needs a login tries again.
        _loggedIn = _ui != nullptr;
        return _loggedIn;
    }

    // The shown row of a list (`rows` followed by its index) whose title reads `name`.
    [[nodiscard]] QQuickItem *shownRow(const QString &rows, const QString &title, const QString &name) const {
        // Counts up from 0 and gives up at the first index without a visible row, so the list has
        // to be at its top: with only rows 3 to 9 shown the answer would be null.
        for (int i = 0; i < 200; ++i) {
            QQuickItem *row = _ui->item(rows + QString::number(i));
            if (!row)
                return nullptr;
            // A row without a title item reads as the text "<missing>" and so does not match.
            if (orvelle::test::text(UiApp::itemIn(row, title)) == name)
                return row;
        }
        return nullptr;
    }

    // A tile of the playlist page by its title.
    [[nodiscard]] QQuickItem *songTile(const QString &title) const {
        return shownRow(QStringLiteral("songTile"), QStringLiteral("songTileTitle"), title);
    }

    void goTo(const QString &location, const QString &page) {
        _ui->router().go(location);
        // The page is looked up again for each use, because the item may not exist until the
        // router has finished.
        QTRY_VERIFY(_ui->item(page));
        _ui->settle(_ui->item(page));
    }

    // Downloads songs of the "All Formats" playlist with a tap on each, as a person would.
    void download(const QStringList &titles) {
        // Returns before going anywhere, so a test without downloads is not taken to the playlist
        // page.
        if (titles.isEmpty())
            return;
        goTo(QStringLiteral("/library/playlist/pl-all-formats"), QStringLiteral("playlistOptionsButton"));
        for (const QString &title : titles) {
            QTRY_VERIFY(songTile(title));
            _ui->reveal(songTile(title));
            // Read anew for each song. One that was downloaded before would not raise the count,
            // since a tap then plays it, and the wait would fail after its 20 seconds.
            const int before = _ui->app().downloadedSongs().property("count").toInt();
            _ui->click(songTile(title));
            QTRY_VERIFY_WITH_TIMEOUT(_ui->app().downloadedSongs().property("count").toInt() > before, 20000);
        }
    }

    // Brings up a screen of the walk, from where the one before it left the program.
    void show(const QString &screen) {
        // The branches form one walk and are not independent: several close what the previous
        // screen left open or need the page it opened. Their order is that of the rows in
        // everyScreen_data().
        if (screen == QLatin1String("library")) {
            goTo(QStringLiteral("/library"), QStringLiteral("libraryList"));
            QTRY_VERIFY(_ui->item(QStringLiteral("libraryRow0")));
        } else if (screen == QLatin1String("playlist")) {
            goTo(QStringLiteral("/library/playlist/pl-all-formats"), QStringLiteral("playlistOptionsButton"));
            QTRY_VERIFY(songTile(QStringLiteral("Morning Wave")));
        } else if (screen == QLatin1String("song sheet")) {
            // Needs the playlist page of the screen before it; there is no navigation here.
            QQuickItem *tile = songTile(QStringLiteral("Morning Wave"));
            QVERIFY(tile);
            tile->forceActiveFocus(Qt::TabFocusReason);
            // The Menu key on the focused tile opens the same sheet as a long press, without
            // having to time one.
            _ui->key(Qt::Key_Menu);
            QTRY_VERIFY(_ui->property(QStringLiteral("songTileSheet"), "opened").toBool());
            _ui->settle(_ui->item(QStringLiteral("removeFromPlaylistItem")));
        } else if (screen == QLatin1String("search")) {
            // Looks for the object and not just a visible item: the sheet has to be gone
            // altogether, or it could still take the click on the tab that follows.
            if (_ui->object(QStringLiteral("songTileSheet"))) {
                _ui->key(Qt::Key_Escape);
                QTRY_VERIFY(!_ui->object(QStringLiteral("songTileSheet")));
            }
            _ui->click(QStringLiteral("navDestination1"));
            QTRY_VERIFY(_ui->item(QStringLiteral("searchField")));
            // Typed keys go to whichever item has the focus, so the field must have it before
            // type() runs.
            _ui->item(QStringLiteral("searchField"))->forceActiveFocus(Qt::TabFocusReason);
            _ui->type(QStringLiteral("Morning"));
            QTRY_VERIFY(_ui->item(QStringLiteral("searchResult0")));
            _ui->settle(_ui->item(QStringLiteral("searchResult0")));
        } else if (screen == QLatin1String("downloaded")) {
            goTo(QStringLiteral("/downloaded"), QStringLiteral("downloadedSongsScreen"));
        } else if (screen == QLatin1String("requests")) {
            // Reached through the tab and not the router, which also proves that the search page
            // left the tab bar usable.
            _ui->click(QStringLiteral("navDestination2"));
            QTRY_VERIFY(_ui->item(QStringLiteral("requestSubmitButton")));
            _ui->settle(_ui->item(QStringLiteral("requestSubmitButton")));
        } else if (screen == QLatin1String("settings")) {
            _ui->click(QStringLiteral("navDestination3"));
            QTRY_VERIFY(_ui->item(QStringLiteral("settingsScreen")));
            _ui->settle(_ui->item(QStringLiteral("settingsScreen")));
        } else if (screen == QLatin1String("about")) {
            // The row belongs to the settings page, so this screen has to come right after that
            // one.
            _ui->click(QStringLiteral("aboutRow"));
            QTRY_VERIFY(_ui->item(QStringLiteral("aboutClose")));
            _ui->settle(_ui->item(QStringLiteral("aboutClose")));
        } else if (screen == QLatin1String("mini player")) {
            // The dialog lies over the page; it is closed before the playlist is opened beneath
            // it.
            if (_ui->item(QStringLiteral("aboutClose"))) {
                _ui->click(QStringLiteral("aboutClose"));
                QTRY_VERIFY(!_ui->item(QStringLiteral("aboutClose")));
            }
            // A tap downloads the song, the next one plays it.
            download({QStringLiteral("Morning Wave")});
            // download() has left the playlist page open, so the tile for the second tap is in
            // place.
            _ui->click(songTile(QStringLiteral("Morning Wave")));
            QTRY_VERIFY(_ui->item(QStringLiteral("playPauseButton")));
            // The button is named after what it will do, so "Pause" means that the song is playing
            // now.
            QTRY_COMPARE(accessible(QStringLiteral("playPauseButton"))->text(QAccessible::Name),
                         QStringLiteral("Pause"));
            // Paused through the reader's press, so that the screens after this one stay as they are.
            QVERIFY(act(accessible(QStringLiteral("playPauseButton")),
                        QAccessibleActionInterface::pressAction()));
            // Waits for the player and not just the button, since the rows that follow expect
            // "Play" in both the small and the full player.
            QTRY_VERIFY(!_ui->app().musicPlayerCubit().isPlaying());
            _ui->settle(_ui->item(QStringLiteral("playerCard")));
        } else if (screen == QLatin1String("full player")) {
            QVERIFY(act(accessible(QStringLiteral("playerCard")), QAccessibleActionInterface::pressAction()));
            // Asked from the object because the full layout's items may exist before the panel has
            // opened.
            QTRY_VERIFY(_ui->object(QStringLiteral("musicPlayer"))->property("expanded").toBool());
            _ui->settle(_ui->item(QStringLiteral("fullPlayPauseButton")));
        } else if (screen == QLatin1String("up next")) {
            // Set on the settings holder directly, without leaving the player for the settings
            // page; the button is then waited for.
            _ui->app().settingsCubit().setProperty("continuousPlayEnabled", true);
            QTRY_VERIFY(_ui->item(QStringLiteral("upNextButton")));
            _ui->click(QStringLiteral("upNextButton"));
            QTRY_VERIFY(_ui->item(QStringLiteral("upNextRow0")));
            _ui->settle(_ui->item(QStringLiteral("upNextRow0")));
        } else if (screen == QLatin1String("log-in dialog")) {
            // Undoes the walk so far from the top down: first the list, then the full player, and
            // only then the tab bar is clicked.
            _ui->key(Qt::Key_Escape);
            QTRY_VERIFY(!_ui->item(QStringLiteral("upNextList")));
            QVERIFY(act(accessible(QStringLiteral("playerCloseButton")),
                        QAccessibleActionInterface::pressAction()));
            QTRY_VERIFY(_ui->object(QStringLiteral("musicPlayer"))->property("collapsed").toBool());
            _ui->click(QStringLiteral("navDestination3"));
            QTRY_VERIFY(_ui->item(QStringLiteral("loginRow")));
            _ui->click(QStringLiteral("loginRow")); // logs out
            // The same row logs out and, once that is done, opens the dialog. Without this wait
            // the second click could still meet a logged-in user.
            QTRY_VERIFY(!_ui->app().authCubit().property("authenticated").toBool());
            _ui->click(QStringLiteral("loginRow"));
            QTRY_VERIFY(_ui->item(QStringLiteral("loginSubmit")));
            _ui->settle(_ui->item(QStringLiteral("loginSubmit")));
        } else {
            // Catches a row whose name has no branch here; without it the test would check the
            // screen of the row before.
            QFAIL(qPrintable(QStringLiteral("no way to show ") + screen));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        // As an assistive technology would: Qt Quick exposes names and states only while
        // accessibility is on, and the controls read it when they are created.
        QAccessible::setActive(true);
        // Started before the first data function runs, so the rows in settingsPage_data() can use
        // its address.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
    }

    void termsPageReadsOutAndAcceptsThroughItsButton() {
        // An application of its own on an empty folder: prepare() is not called, so the terms are
        // still open. It ends with this function, before the shared one is made.
        UiApp ui(_dir.filePath(QStringLiteral("first-run")));
        QVERIFY(ui.start());
        QTRY_VERIFY(ui.item(QStringLiteral("eulaAcceptButton")));
        // Waits for the page to come to rest before the tree is copied.
        ui.settle(ui.item(QStringLiteral("eulaScreen")));

        const QList<Node> tree = accessibleTree(ui.view());
        QCOMPARE(unnamedControls(tree), QStringList());
        QVERIFY(contains(tree, QAccessible::Pane, QStringLiteral("Legal")));
        QVERIFY(contains(tree, QAccessible::Heading, QStringLiteral("Legal Disclaimer & Terms of Use")));
        QVERIFY(contains(tree, QAccessible::StaticText, QStringLiteral("End-User License Agreement (EULA)")));
        QVERIFY(contains(tree, QAccessible::Heading, QStringLiteral("5. No Warranty")));
        // The terms themselves can be read, not only their headings.
        const auto bodies = std::count_if(tree.cbegin(), tree.cend(), [](const Node &n) {
            return n.role == QAccessible::StaticText && n.name.startsWith(QLatin1String("The Software"));
        });
        // An exact count: two paragraphs begin with these words, and a body text that stopped
        // being exposed would lower it.
        QCOMPARE(bodies, 2);

        QQuickItem *button = ui.item(QStringLiteral("eulaAcceptButton"));
        // The node in the tree has to be the very button, not another control of the same name.
        QVERIFY(reachable(tree, button));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("I Understand and Agree"));

        // A screen reader's "activate" accepts the terms like a click.
        QVERIFY(act(iface, QAccessibleActionInterface::pressAction()));
        // First the choice is recorded, then the page gives way to the main window. Both follow
        // the press with a delay, so both are waited for.
        QTRY_VERIFY(ui.app().settingsCubit().hasAcceptedEula());
        QTRY_VERIFY(ui.item(QStringLiteral("navBar")));
    }

    void tabBar_data() {
        // Serves three times: as the number in the object name, as the child's position in the bar
        // and as the bar's current index.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("library") << 0 << "Library";
        QTest::newRow("search") << 1 << "Search";
        QTest::newRow("request") << 2 << "Request";
        QTest::newRow("settings") << 3 << "Settings";
    }

    void tabBar() {
        QFETCH(int, index);
        QFETCH(QString, name);
        QVERIFY(startApp());
        QAccessibleInterface *bar = accessible(QStringLiteral("navBar"));
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::PageTabList);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Pages"));
        QVERIFY(reachable(accessibleTree(_ui->view()), bar->object()));
        // The loop at the end goes through exactly these four.
        QCOMPARE(bar->childCount(), 4);

        // The tabs are the list's children, in order, and only the shown one is selected.
        QAccessibleInterface *tab = bar->child(index);
        QVERIFY(tab);
        // Ties the child's position to the item on screen, so a list in another order fails even
        // if the names are right.
        QCOMPARE(tab->object(), _ui->object(QStringLiteral("navDestination%1").arg(index)));
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), name);
        QVERIFY(tab->state().selectable);
        QQuickItem *navBar = _ui->item(QStringLiteral("navBar"));
        // Checked before the press against whichever tab is open. With Library shown and index 1
        // under test, Search must read as not selected.
        QCOMPARE(bool(tab->state().selected), navBar->property("currentIndex").toInt() == index);

        QVERIFY(act(tab, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(navBar->property("currentIndex").toInt(), index);
        // The interface from before the press is asked again: a screen reader holds on to it and
        // must see the change there.
        QTRY_VERIFY(tab->state().selected);
        for (int other = 0; other < 4; ++other) {
            // A second selected tab would pass the check above, so the other three are looked at
            // as well.
            if (other != index)
                QVERIFY(!bar->child(other)->state().selected);
        }
    }

    void settingsPage_data() {
        QTest::addColumn<QString>("object");
        // Passed and compared as a plain number, which needs no registered type for the column.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // The setting a checkable control shows (a property of the settings holder); empty for the
        // others.
        QTest::addColumn<QString>("setting");

        const QString discord = QStringLiteral("discordRPCEnabled");
        const QString sound = QStringLiteral("dummySoundEnabled");
        const int button = QAccessible::Button;
        const int checkBox = QAccessible::CheckBox;
        const int text = QAccessible::StaticText;
        QTest::newRow("log-in row") << "loginRow" << button << "Log in"
                                    << "⚠️ Not logged in"
                                    << "";
        // The description is the address the server chose at start-up, so it is read from the
        // server and not written out.
        QTest::newRow("server row") << "serverRow" << button << "Home server URL" << _server.baseUrl() << "";
        QTest::newRow("server version") << "serverVersionRow" << text << "Server version: Disconnected"
                                        << ""
                                        << "";
        // The setting's name stands in the last column, which also tells settingsPage() to expect
        // a checkable control here.
        QTest::newRow("discord switch") << "discordSwitch" << checkBox << "Enable Discord RPC"
                                        << "" << discord;
        QTest::newRow("sound switch") << "soundSwitch" << checkBox << "Don't play sound"
                                      << "" << sound;
        QTest::newRow("legal row") << "legalRow" << button << "Show legal"
                                   << ""
                                   << "";
        QTest::newRow("about row") << "aboutRow" << button << "About"
                                   << ""
                                   << "";
        QTest::newRow("tagline") << "tagline" << text
                                 << QStringLiteral(
                                        "Orvelle everything... except for this beta\nv" ORVELLE_VERSION)
                                 << ""
                                 << "";
    }

    void settingsPage() {
        QFETCH(QString, object);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, setting);
        showSettings();

        QAccessibleInterface *iface = accessible(object);
        QVERIFY(iface);
        // An item can have an interface and still be cut off from the window's tree, where no
        // reader would find it.
        QVERIFY(reachable(accessibleTree(_ui->view()), iface->object()));
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
        // Works both ways: a switch has to be checkable, and a plain button must not be.
        QCOMPARE(bool(iface->state().checkable), !setting.isEmpty());
        // Compared with the setting's present value and not a fixed one, so the row holds whatever
        // an earlier test left switched on.
        if (!setting.isEmpty())
            QCOMPARE(bool(iface->state().checked),
                     _ui->app().settingsCubit().property(setting.toLatin1().constData()).toBool());
    }

    void wholeSettingsPageNamesEveryControl() {
        showSettings();
        // Comparing with an empty list lets a failure report the sizes of the two lists instead of
        // a bare false.
        QCOMPARE(unnamedControls(accessibleTree(_ui->view())), QStringList());
    }

    void switchRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("toggle");
        // Where the switch's value ends up in the preferences store, read back there to show that
        // the action did more than redraw the switch.
        QTest::addColumn<QString>("key");
        QTest::newRow("discord") << "discordRow"
                                 << "discordSwitch" << settings_keys::discordRpcEnabled;
        QTest::newRow("sound") << "soundRow"
                               << "soundSwitch" << settings_keys::dummySoundEnabled;
    }

    // A row with a switch is one control for a screen reader: the switch, named after the row, in
    // its state, and flipped by the reader's actions.
    void switchRows() {
        QFETCH(QString, row);
        QFETCH(QString, toggle);
        QFETCH(QString, key);
        showSettings();
        const QList<Node> tree = accessibleTree(_ui->view());
        // If the row were exposed beside its switch, a reader would stop at the same setting
        // twice.
        QVERIFY(!reachable(tree, _ui->item(row)));
        QVERIFY(reachable(tree, _ui->item(toggle)));

        QAccessibleInterface *iface = accessible(toggle);
        QVERIFY(iface);
        // The two actions below cancel out: starting from off, toggle stores true and press stores
        // false again. The setting ends as it began, and both actions are proved to flip it.
        const bool before = iface->state().checked;
        QVERIFY(act(iface, QAccessibleActionInterface::toggleAction()));
        // The store answers with an optional, so a value that was never written does not pass for
        // false.
        QTRY_COMPARE(_ui->store().getBool(key), std::optional<bool>(!before));
        // The same interface object must report the new state, as a screen reader will ask it
        // again.
        QTRY_COMPARE(bool(iface->state().checked), !before);
        QVERIFY(act(iface, QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(_ui->store().getBool(key), std::optional<bool>(before));
        QTRY_COMPARE(bool(iface->state().checked), before);
    }

    void dialogNamesItsFieldAndButtons() {
        showSettings();
        _ui->click(QStringLiteral("serverRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("serverUrlField")));
        // The Save button stands for the whole dialog here: once it rests, the opening movement is
        // over.
        _ui->settle(_ui->item(QStringLiteral("serverUrlSave")));

        const QList<Node> tree = accessibleTree(_ui->view());
        QCOMPARE(unnamedControls(tree), QStringList());
        QVERIFY(contains(tree, QAccessible::Heading, QStringLiteral("Edit server")));
        QVERIFY(contains(tree, QAccessible::Button, QStringLiteral("Cancel")));
        QVERIFY(contains(tree, QAccessible::Button, QStringLiteral("Save")));
        QAccessibleInterface *field = accessible(QStringLiteral("serverUrlField"));
        QVERIFY(field);
        // Found by its object name above; this makes sure that the walk from the window arrives at
        // it too.
        QVERIFY(reachable(tree, field->object()));
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Server URL"));
        QCOMPARE(field->text(QAccessible::Description), QStringLiteral("https://music.example.com"));

        // Leaves by Cancel, so the server's address stays as it was, and waits until the dialog no
        // longer covers the page.
        _ui->click(QStringLiteral("serverUrlCancel"));
        QTRY_VERIFY(!_ui->item(QStringLiteral("serverUrlField")));
    }

    // The Tab key reaches every control of the settings page and the tab bar, and each shows its
    // focus ring whole: no clipping item between the ring and the window cuts it.
    void focusRingsAreWhole() {
        showSettings();
        // Named in page order for the reader, but the order in which Tab visits them is not
        // tested.
        const QStringList expected = {QStringLiteral("loginRow"),        QStringLiteral("serverRow"),
                                      QStringLiteral("discordSwitch"),   QStringLiteral("soundSwitch"),
                                      QStringLiteral("legalRow"),        QStringLiteral("aboutRow"),
                                      QStringLiteral("navDestination0"), QStringLiteral("navDestination1"),
                                      QStringLiteral("navDestination2"), QStringLiteral("navDestination3")};
        QStringList seen;
        // The loop ends as soon as all ten were seen. The limit of 40 leaves room for other stops
        // and for starting in the middle of the ring, and still ends when a control cannot be
        // reached.
        for (int i = 0; i < 40 && seen.size() < expected.size(); ++i) {
            _ui->key(Qt::Key_Tab);
            // The ring appears with the focus change, so it gets a frame to be drawn before it is
            // looked for.
            _ui->waitFrames(1);
            QQuickItem *focused = _ui->view().activeFocusItem();
            QVERIFY(focused);
            // Other focusable items, and a second visit to a known one, are passed over without a
            // check.
            if (!expected.contains(focused->objectName()) || seen.contains(focused->objectName()))
                continue;
            // itemIn() finds visible items only, so a ring that exists but stays hidden is
            // reported as missing.
            QQuickItem *ring = UiApp::itemIn(focused, QStringLiteral("focusRing"));
            QVERIFY2(ring, qPrintable(focused->objectName() + QStringLiteral(" shows no focus ring")));
            // A failure is an extra list entry naming the clipping ancestor, which tells where the
            // ring loses its edge.
            QCOMPARE(clippedBy(ring), QStringList());
            if (focused->objectName() == QLatin1String("legalRow"))
                _ui->screenshot(QStringLiteral("settings-focus-ring.png"));
            seen.append(focused->objectName());
        }
        // Both lists are sorted so that the comparison is about which controls were reached. One
        // that Tab never got to makes them differ.
        seen.sort();
        QStringList wanted = expected;
        wanted.sort();
        QCOMPARE(seen, wanted);
    }

    void enterActivatesTheFocusedControl_data() {
        QTest::addColumn<QString>("control");
        // The object that must be visible once the key has been handled, a screen for the tabs and
        // a dialog for the row.
        QTest::addColumn<QString>("opens");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("tab, Return") << QStringLiteral("navDestination2") << QStringLiteral("requestsScreen")
                                     << Qt::Key_Return;
        QTest::newRow("tab, keypad Enter")
            << QStringLiteral("navDestination3") << QStringLiteral("settingsScreen") << Qt::Key_Enter;
        QTest::newRow("row, Return") << QStringLiteral("loginRow") << QStringLiteral("loginDialog")
                                     << Qt::Key_Return;
    }

    // Enter does what Space does on the focused button, tab or row.
    void enterActivatesTheFocusedControl() {
        QFETCH(QString, control);
        QFETCH(QString, opens);
        QFETCH(Qt::Key, key);
        showSettings();
        QQuickItem *target = _ui->item(control);
        QVERIFY(target);
        target->forceActiveFocus(Qt::TabFocusReason);
        // The key goes to the window, which passes it to the focused item, so the focus has to
        // have arrived first.
        QTRY_VERIFY(target->hasActiveFocus());
        _ui->key(key);
        // Read through property(), which also finds objects that are not items, such as the
        // dialog.
        QTRY_VERIFY(_ui->property(opens, "visible").toBool());
        // An open dialog would cover the page for the tests that follow; the tabs leave nothing to
        // close.
        if (opens == QLatin1String("loginDialog")) {
            _ui->key(Qt::Key_Escape);
            QTRY_VERIFY(!_ui->property(opens, "visible").toBool());
        }
    }

    // A screen reader's press does nothing to a disabled control, as a click does nothing.
    void disabledControlIgnoresAnAccessiblePress() {
        showSettings();
        QQuickItem *row = _ui->item(QStringLiteral("loginRow"));
        QVERIFY(row);
        // Disabled by hand, without touching the server's address that normally decides it, so
        // only the effect of the state is tested.
        row->setEnabled(false);
        // A failed check returns from the function at once. The guard enables the row again on
        // that way out too, and the later tests can use it.
        const auto restore = qScopeGuard([row] { row->setEnabled(true); });
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
        QVERIFY(iface);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        // Sent directly and not through act(), so the test means the same whether or not a
        // disabled row still lists the action.
        actions->doAction(QAccessibleActionInterface::pressAction());
        // That nothing happens cannot be waited for, so a wrongly opened dialog is given four
        // frames to show.
        _ui->waitFrames(4);
        // property() gives an invalid value for an unknown object, and that reads as false.
        // Without this check the next one would also pass if the dialog had been renamed.
        QVERIFY(_ui->object(QStringLiteral("loginDialog")));
        QVERIFY(!_ui->property(QStringLiteral("loginDialog"), "visible").toBool());
    }

    void disabledStateFollowsEnabled_data() {
        // The tab to open first, since the two controls live on different pages.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("control");
        QTest::newRow("log-in row without a server") << "navDestination3"
                                                     << "loginRow";
        QTest::newRow("request button with an empty message") << "navDestination2"
                                                              << "requestSubmitButton";
    }

    // A control a click cannot use reads as disabled (AT-SPI then leaves out "enabled" and
    // "sensitive"), and as enabled again once it can be used.
    void disabledStateFollowsEnabled() {
        QFETCH(QString, tab);
        QFETCH(QString, control);
        QVERIFY(startApp());
        _ui->click(tab);
        QTRY_VERIFY(_ui->item(control));
        QQuickItem *item = _ui->item(control);
        _ui->settle(item);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        QVERIFY(iface);
        QVERIFY(reachable(accessibleTree(_ui->view()), item));

        // Changes the condition each control depends on, not its enabled flag: a server address
        // for the log-in row, some text for the submit button. So the item's own rule is part of
        // what is tested.
        const auto usable = [&](bool on) {
            if (control == QLatin1String("loginRow"))
                _ui->app().settingsCubit().setProperty("serverURL", on ? _server.baseUrl() : QString());
            else
                _ui->item(QStringLiteral("requestMessageField"))
                    ->setProperty("text", on ? QStringLiteral("Anything by the band") : QString());
        };
        // Puts back what the test found: true for the log-in row, which restores the address, and
        // false for the submit button, which empties the message.
        const auto restore = qScopeGuard([&] { usable(control == QLatin1String("loginRow")); });
        usable(false);
        // Waits for the item, then reads the interface once: when the item has changed, the
        // accessible state must already agree.
        QTRY_VERIFY(!item->isEnabled());
        QVERIFY(iface->state().disabled);

        usable(true);
        QTRY_VERIFY(item->isEnabled());
        // The pointer fetched before both changes is used throughout, so a state copied when it
        // was made would be caught here or above.
        QVERIFY(!iface->state().disabled);
        // The same interface keeps answering: the wrapping does not hand out a second one.
        QCOMPARE(QAccessible::queryAccessibleInterface(item), iface);
    }

    // Inside a disabled item a control is disabled too, as it is for a click.
    void disabledInsideADisabledItem() {
        showSettings();
        QQuickItem *toggle = _ui->item(QStringLiteral("soundSwitch"));
        QVERIFY(toggle);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(iface);
        // Makes sure the switch starts out enabled; otherwise the check after disabling the row
        // would prove nothing.
        QVERIFY(!iface->state().disabled);
        QQuickItem *row = _ui->item(QStringLiteral("soundRow"));
        QVERIFY(row);
        // The switch itself is not touched. Qt Quick passes the disabled state down to the
        // children, and the interface has to report that inherited state.
        row->setEnabled(false);
        const auto restore = qScopeGuard([row] { row->setEnabled(true); });
        // Read without a wait, as setEnabled() reaches the children before it returns.
        QVERIFY(iface->state().disabled);
        // Being disabled must not cost the control its other states or its name.
        QVERIFY(iface->state().checkable);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Don't play sound"));
    }

    void settingsPageEndsWithRoomForASnackBar_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest window") << QSize(720, 560);
        QTest::newRow("default window") << QSize(1120, 780);
        QTest::newRow("large window") << QSize(1920, 1080);
    }

    // Scrolled to its end, the page's last line sits clear above where a snack bar shows.
    void settingsPageEndsWithRoomForASnackBar() {
        QFETCH(QSize, size);
        showSettings();
        // The shared window is resized, so every later test depends on the size being put back at
        // the end.
        _ui->view().resize(size);
        QQuickItem *tagline = _ui->item(QStringLiteral("tagline"));
        QVERIFY(tagline);
        // Resizing moves the line, so its place is final only after this.
        _ui->settle(tagline);
        scrollToEnd(tagline);

        const QRectF line = sceneRect(tagline);
        // The snack bar is normally hidden here, so it is looked up as an object; its rectangle
        // still tells where it would show.
        const QRectF snack = sceneRect(qobject_cast<QQuickItem *>(_ui->object(QStringLiteral("snackBar"))));
        const QRectF bar = sceneRect(_ui->item(QStringLiteral("navBar")));
        // Stands in for a null check: sceneRect() gives an empty rectangle when the bar is not
        // found.
        QVERIFY(!snack.isEmpty());
        // 24 pixels of air are asked for: a line ending at 640 needs a snack bar that starts at
        // 664 or lower.
        QVERIFY2(line.bottom() + 24 <= snack.top(),
                 qPrintable(QStringLiteral("the last line ends at %1, a snack bar starts at %2")
                                .arg(line.bottom())
                                .arg(snack.top())));
        // The line must also lie inside the scrolled view. Otherwise a page that did not reach its
        // end could not be told from one that did.
        QVERIFY(line.bottom() <= sceneRect(flickableAround(tagline)).bottom());
        QVERIFY(snack.bottom() < bar.top());
        _ui->screenshot(QStringLiteral("settings-end-%1x%2.png").arg(size.width()).arg(size.height()));
        // Back to the usual size and the top of the page, where the next tests expect the window.
        _ui->view().resize(1120, 780);
        flickableAround(tagline)->setProperty("contentY", 0);
    }

    // The case that was seen: logged in at the default size, the log-in message over the page.
    void lastLineScrollsClearOfTheLoginSnackBar() {
        showSettings();
        _ui->click(QStringLiteral("loginRow"));
        QTRY_VERIFY(_ui->item(QStringLiteral("usernameField")));
        // The dialog gives the focus to this field a moment after it shows; letters typed earlier
        // would go elsewhere.
        QTRY_VERIFY(_ui->item(QStringLiteral("usernameField"))->hasActiveFocus());
        _ui->type(ReferenceServer::testUserName());
        // Moves on by keyboard, so the password field has to follow the user name in the tab
        // order.
        _ui->key(Qt::Key_Tab);
        _ui->type(ReferenceServer::testPassword());
        _ui->click(QStringLiteral("loginSubmit"));
        QTRY_VERIFY(_ui->app().authCubit().property("authenticated").toBool());
        // The message is read out as an alert.
        QTRY_VERIFY(_ui->item(QStringLiteral("snackBar")));
        // Visible now, unlike in the test before, so accessible() can find it.
        QAccessibleInterface *alert = accessible(QStringLiteral("snackBar"));
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name),
                 QStringLiteral("Logged in successfully as ") + ReferenceServer::testUserName());

        // This part of the page appears with the login. scrollToEnd() reads the page's height
        // once, so the header has to be there before.
        QTRY_VERIFY(_ui->item(QStringLiteral("profileHeader")));
        QQuickItem *tagline = _ui->item(QStringLiteral("tagline"));
        QVERIFY(tagline);
        scrollToEnd(tagline);
        QVERIFY(_ui->item(QStringLiteral("snackBar"))); // still shown
        // Measured while the message is really on screen, and not from the hidden bar's resting
        // place.
        const QRectF snack = sceneRect(_ui->item(QStringLiteral("snackBar")));
        QVERIFY2(sceneRect(tagline).bottom() + 24 <= snack.top(),
                 qPrintable(QStringLiteral("the last line ends at %1, the snack bar starts at %2")
                                .arg(sceneRect(tagline).bottom())
                                .arg(snack.top())));
        _ui->screenshot(QStringLiteral("settings-logged-in-end.png"));
    }

    void quitShortcutQuits() {
        QVERIFY(startApp());
        // A shortcut is an object and not an item, so item() would not find it.
        QObject *shortcut = _ui->object(QStringLiteral("quitShortcut"));
        QVERIFY(shortcut);
        QVERIFY(shortcut->property("enabled").toBool());
        // With this context the key works whichever window of the program is active, dialogs
        // included.
        QCOMPARE(shortcut->property("context").toInt(), int(Qt::ApplicationShortcut));
        // The offscreen platform binds no key to Quit (its `sequences` stay empty), so the shortcut
        // is fired directly here; the real program's test below presses Ctrl+Q on X11.
        QSignalSpy quit(_ui->view().engine(), &QQmlEngine::quit);
        // "activated" is the shortcut's signal; invoking it by name emits it and runs the handler
        // connected to it.
        QVERIFY(QMetaObject::invokeMethod(shortcut, "activated"));
        QCOMPARE(quit.count(), 1);
    }

    void removedRowLeavesTheTree_data() {
        QTest::addColumn<QString>("location");
        // The rows' object names without their index, and the name of their title inside.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("title");
        // The title of the row to remove. The three titles are gone for the rest of the run, and
        // everyScreen() later checks that two of the screens' lists, and the library's, no longer
        // name them.
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("action");
        // The confirmation's dialog; empty when the action needs none.
        QTest::addColumn<QString>("confirm");
        // A row that must still be there afterwards, so an empty list or a page that closed does
        // not pass for a correct removal.
        QTest::addColumn<QString>("kept");
        // Songs of "All Formats" downloaded first.
        QTest::addColumn<QStringList>("downloads");
        // The one case with a confirmation, since `confirm` is filled in here alone.
        QTest::newRow("playlist deleted from the library") << "/library"
                                                           << "libraryRow"
                                                           << "rowTitle"
                                                           << "Empty Playlist"
                                                           << "playlistOptionsSheet"
                                                           << "deletePlaylistItem"
                                                           << "deletePlaylistDialog"
                                                           << "Rock" << QStringList();
        // The sheet acts at once, so the dialog's column is empty and that step is skipped.
        QTest::newRow("song removed from a playlist") << "/library/playlist/pl-all-formats"
                                                      << "songTile"
                                                      << "songTileTitle"
                                                      << "Meadow Song"
                                                      << "songTileSheet"
                                                      << "removeFromPlaylistItem"
                                                      << ""
                                                      << "Morning Wave" << QStringList();
        // No sheet: the Delete key on the row removes it.
        QTest::newRow("download removed from the downloaded songs")
            << "/downloaded"
            << "downloadedSong"
            << "downloadedSongTitle"
            << "Evening Flight"
            << ""
            << ""
            << ""
            << "Green Light" << QStringList{"Evening Flight", "Green Light"};
    }

    // A row removed while it is shown leaves the accessible tree: once the list has redrawn
    // without it, no part of it is shown to a screen reader, under its name or otherwise, even
    // while the list keeps the row for reuse.
    void removedRowLeavesTheTree() {
        QFETCH(QString, location);
        QFETCH(QString, rows);
        QFETCH(QString, title);
        QFETCH(QString, removed);
        QFETCH(QString, sheet);
        QFETCH(QString, action);
        QFETCH(QString, confirm);
        QFETCH(QString, kept);
        QFETCH(QStringList, downloads);
        // Playlists and downloads need the test user, so this is where the shared application is
        // replaced for the rest of the run.
        QVERIFY(startLoggedIn());
        download(downloads);
        _ui->router().go(location);
        QTRY_VERIFY(shownRow(rows, title, removed));
        // A guarded pointer, as the list may either destroy the row or keep it for reuse. It turns
        // null by itself in the first case.
        QPointer<QQuickItem> row = shownRow(rows, title, removed);
        _ui->settle(row);
        // Proves that the search does find the title while the row is shown; without it, the empty
        // result at the end could come from a search that never finds anything.
        QVERIFY(!namesContaining(accessibleTree(_ui->view()), removed).isEmpty());

        // Both keys below act on the focused row.
        row->forceActiveFocus(Qt::TabFocusReason);
        if (sheet.isEmpty()) {
            _ui->key(Qt::Key_Delete);
        } else {
            _ui->key(Qt::Key_Menu);
            // "opened" turns true when the sheet's opening movement is over, and then its items
            // take clicks where they are drawn.
            QTRY_VERIFY(_ui->property(sheet, "opened").toBool());
            _ui->click(action);
            if (!confirm.isEmpty()) {
                QTRY_VERIFY(_ui->property(confirm, "opened").toBool());
                _ui->click(QStringLiteral("confirmAction"));
            }
            // The sheet's object must be gone, not just hidden, so that its texts cannot turn up
            // in the tree.
            QTRY_VERIFY(!_ui->object(sheet));
        }
        QTRY_VERIFY(!shownRow(rows, title, removed));
        QTRY_VERIFY(shownRow(rows, title, kept));
        // The rows below close the gap by moving up. Once this one rests, the list has been
        // redrawn without the removed row.
        _ui->settle(shownRow(rows, title, kept));

        const QList<Node> tree = accessibleTree(_ui->view());
        const QStringList named = namesContaining(tree, removed);
        QVERIFY2(named.isEmpty(), qPrintable(named.join(u'\n')));
        // Still alive means the list has kept it for reuse. It must then be outside the walk, and
        // if it has an interface, that must call itself invisible; a destroyed row needs no check.
        if (row) {
            QVERIFY(!reachable(tree, row));
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
            QVERIFY(!iface || iface->state().invisible);
        }
        // The tree was not simply empty: the remaining row is still read out.
        QVERIFY(!namesContaining(tree, kept).isEmpty());
    }

    void everyScreen_data() {
        // The name show() picks its branch by. The rows have to stay in this order, as each screen
        // is reached from the one before.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<Control>>("controls");
        // Names no shown node may carry (a row removed earlier).
        QTest::addColumn<QStringList>("absent");

        const auto button = QAccessible::Button;
        const auto press = QStringList{QAccessibleActionInterface::pressAction()};
        // A switch is asked for both actions, matching switchRows(), where each of them flips it.
        const auto toggle = QStringList{QAccessibleActionInterface::toggleAction(),
                                        QAccessibleActionInterface::pressAction()};
        const auto slide = QStringList{QAccessibleActionInterface::increaseAction(),
                                       QAccessibleActionInterface::decreaseAction()};
        // The tab bar, with the tab of the screen shown selected.
        const auto tabs = [&](int shown) {
            // tabs(3) expects "selected" on Settings and no state at all on Library. As states are
            // compared exactly, a second selected tab fails as well.
            return QList<Control>{
                {"navBar", QAccessible::PageTabList, "Pages", {}, {}},
                {"navDestination0", QAccessible::PageTab, "Library",
                 shown == 0 ? QStringList{"selected"} : QStringList{}, press},
                {"navDestination3", QAccessible::PageTab, "Settings",
                 shown == 3 ? QStringList{"selected"} : QStringList{}, press},
            };
        };

        // "Rock" is the first row, and the deleted playlist must not be named, which relies on
        // removedRowLeavesTheTree() having run before.
        QTest::newRow("library") << "library"
                                 << (tabs(0) +
                                     QList<Control>{
                                         {"libraryList", QAccessible::List, "Library", {}, {}},
                                         {"libraryRow0", button, "Rock", {}, press},
                                     })
                                 << QStringList{"Empty Playlist"};
        // Comes before the sheet, which opens on a tile of this page. The song taken out of the
        // playlist earlier must stay unnamed.
        QTest::newRow("playlist") << "playlist"
                                  << QList<Control>{
                                         {"playlistOptionsButton", button, "Playlist options", {}, press},
                                         {"songTile0", QAccessible::ListItem, "Morning Wave", {}, press},
                                     }
                                  << QStringList{"Meadow Song"};
        QTest::newRow("long-press sheet")
            << "song sheet"
            << QList<Control>{
                   {"removeFromPlaylistItem", button, "Remove from Playlist", {}, press},
               }
            << QStringList{};
        // The results belong to the word show() types, "Morning", so the first hit is known.
        QTest::newRow("search") << "search"
                                << QList<Control>{
                                       {"searchField", QAccessible::EditableText, "Search songs, artists...", {}, {}},
                                       {"searchResults", QAccessible::List, "Search results", {}, {}},
                                       {"searchResult0", QAccessible::ListItem, "Morning Wave", {}, press},
                                   }
                                << QStringList{};
        // Rests on the earlier test too: it downloaded two songs and removed one, which leaves
        // "Green Light" as the first row here.
        QTest::newRow("downloaded songs")
            << "downloaded"
            << QList<Control>{
                   {"downloadedSongsList", QAccessible::List, "Downloaded songs", {}, {}},
                   {"downloadedSong0", QAccessible::ListItem, "Green Light", {}, {}},
                   {"downloadedSongRemove", button, "Remove download", {}, press},
               }
            << QStringList{"Evening Flight"};
        // Nothing has been typed, so the button is disabled; it is still expected to list its
        // press action.
        QTest::newRow("requests") << "requests"
                                  << QList<Control>{
                                         {"requestMessageField", QAccessible::EditableText, "Request message", {}, {}},
                                         {"requestSubmitButton", button, "Submit a Request", {"disabled"}, press},
                                     }
                                  << QStringList{};
        // The first row reads "Log out" here and "Log in" in settingsPage(), as the user is logged
        // in by now. The sound switch is checkable without "checked", so it must be off.
        QTest::newRow("settings")
            << "settings"
            << (tabs(3) +
                QList<Control>{
                    {"loginRow", button, "Log out", {}, press},
                    {"serverRow", button, "Home server URL", {}, press},
                    {"soundSwitch", QAccessible::CheckBox, "Don't play sound", {"checkable"}, toggle},
                    {"aboutRow", button, "About", {}, press},
                })
            << QStringList{};
        QTest::newRow("about") << "about"
                               << QList<Control>{
                                      {"aboutClose", button, "Close", {}, press},
                                  }
                               << QStringList{};
        // The name is "Play" because show() pauses the song after starting it.
        QTest::newRow("mini player") << "mini player"
                                     << QList<Control>{
                                            {"playerCard", button, "Open player", {}, press},
                                            {"playPauseButton", button, "Play", {}, press},
                                            {"miniPlayerTitle", QAccessible::StaticText, "Morning Wave", {}, {}},
                                        }
                                     << QStringList{};
        // Previous and Next are expected to be disabled. This row stands before "up next", whose
        // branch in show() turns continuous play on.
        QTest::newRow("full player") << "full player"
                                     << QList<Control>{
                                            {"playerCloseButton", button, "Close player", {}, press},
                                            {"fullPlayPauseButton", button, "Play", {}, press},
                                            {"previousButton", button, "Previous", {"disabled"}, press},
                                            {"nextButton", button, "Next", {"disabled"}, press},
                                            {"seekBar", QAccessible::Slider, "Seek", {}, slide},
                                            {"volumeSlider", QAccessible::Slider, "Volume", {}, slide},
                                            {"fullPlayerTitle", QAccessible::StaticText, "Morning Wave", {}, {}},
                                        }
                                     << QStringList{};
        // Opened from the full player, so that screen has to be the one before it.
        QTest::newRow("up next") << "up next"
                                 << QList<Control>{
                                        {"upNextList", QAccessible::List, "Up next", {}, {}},
                                        {"upNextRow0", QAccessible::ListItem, "Morning Wave", {}, {}},
                                    }
                                 << QStringList{};
        // Last, because reaching it logs the test user out.
        QTest::newRow("log-in dialog") << "log-in dialog"
                                       << QList<Control>{
                                              {"usernameField", QAccessible::EditableText, "Username", {}, {}},
                                              {"passwordField", QAccessible::EditableText, "Password", {}, {}},
                                              {"loginCancel", button, "Cancel", {}, press},
                                              {"loginSubmit", button, "Log in", {}, press},
                                          }
                                       << QStringList{};
    }

    // Every screen through the accessible tree, as a screen reader walks it: no control it can
    // operate is without a name, the states follow enabled and checked, and each screen's own
    // controls have their role, name, states and actions.
    void everyScreen() {
        QFETCH(QString, screen);
        QFETCH(QList<Control>, controls);
        QFETCH(QStringList, absent);
        QVERIFY(startLoggedIn());
        show(screen);
        // Failed checks inside show() return from show() alone. Stopping here avoids a second list
        // of faults from the wrong screen.
        if (QTest::currentTestFailed())
            return;

        const QList<Node> tree = accessibleTree(_ui->view());
        // The general rules go over everything shown, so a new control is checked even when no row
        // names it.
        const QStringList faults = genericFaults(tree);
        // The message carries the whole tree, which is often the only way to see what a screen
        // looked like to a reader.
        QVERIFY2(faults.isEmpty(),
                 qPrintable(faults.join(u'\n') + QStringLiteral("\n--\n") + describe(tree)));
        for (const QString &name : absent)
            QVERIFY2(namesContaining(tree, name).isEmpty(),
                     qPrintable(name + QStringLiteral(" is still shown")));
        for (const Control &c : controls) {
            QQuickItem *item = _ui->item(c.object);
            QVERIFY2(item, qPrintable(c.object + QStringLiteral(" is not shown\n") + describe(tree)));
            // Visible on screen and present in the tree are different things, and a control needs
            // both.
            QVERIFY2(reachable(tree, item),
                     qPrintable(c.object + QStringLiteral(" is not in the tree\n") + describe(tree)));
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
            QVERIFY(iface);
            QCOMPARE(iface->role(), c.role);
            QCOMPARE(iface->text(QAccessible::Name), c.name);
            // Exact in both directions: a state that is set but not listed fails just like one
            // that is listed but not set.
            QCOMPARE(stateNames(iface->state()), c.states);
            const QStringList actions = actionsOf(iface);
            for (const QString &action : c.actions)
                QVERIFY2(actions.contains(action),
                         qPrintable(c.object + QStringLiteral(" offers ") + actions.join(u',')));
        }
        // Blanks become dashes, so "song sheet" is saved as accessibility-song-sheet.png. The
        // replacement works on a copy, as it changes the string in place.
        _ui->screenshot(QStringLiteral("accessibility-%1.png").arg(QString(screen).replace(u' ', u'-')));
    }

    // The real program in an X server, seen from outside with the tools a desktop's side uses: the
    // window carries an icon, and Ctrl+Q ends the program normally.
    void realProgramShowsItsIconAndQuitsOnCtrlQ() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        // A missing tool is a failure and not a skipped test, so a machine set up incompletely is
        // noticed.
        QVERIFY2(!xvfb.isEmpty() && !xprop.isEmpty() && !xdotool.isEmpty(),
                 "Xvfb, xprop and xdotool are needed (scripts/bootstrap installs them)");

        // Declared before the program and therefore stopped after it, whichever check ends the
        // function.
        const test::XServer server(xvfb, 60 + int(QCoreApplication::applicationPid() % 200));
        const QString display = server.display();
        QVERIFY2(!display.isEmpty(), "no X server could be started");

        // Its own settings, so the program starts as on a first run and leaves nothing behind.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        // The test itself may run on the offscreen platform, and the program would otherwise
        // inherit that setting and open no X window.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(var), home.filePath(QString::fromLatin1(var)));

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(ORVELLE_EXECUTABLE), QStringList());
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // Runs on every way out, including a failed check halfway, and does nothing after the
        // normal end at the bottom. It is declared after `program`, so the process object still
        // exists then.
        const auto stopProgram = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(5000);
            }
        });

        // Waits inside xdotool for a visible window. The result is missing if that takes longer
        // than run() allows.
        const std::optional<QString> windows =
            run(xdotool,
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(program.processId())},
                env);
        QVERIFY2(windows, "the program showed no window");
        // Several windows would be printed one to a line; the first is used.
        const QString window = windows->split(u'\n', Qt::SkipEmptyParts).value(0);
        QVERIFY(!window.isEmpty());

        // The first icon's width and height: the first two numbers of the property.
        const std::optional<QString> icon =
            run(xprop,
                {QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("-f"),
                 QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"), QStringLiteral(" $0 $1\\n"),
                 QStringLiteral("_NET_WM_ICON")},
                env);
        QVERIFY(icon);
        // For a 64 x 64 icon the output splits into the property's name, "64" and "64".
        const QStringList parts = icon->trimmed().split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(parts.value(0), QStringLiteral("_NET_WM_ICON"));
        // Other words in place of the numbers convert to 0 and fail the lower limit. Width and
        // height are compared as text, which is enough to ask for a square.
        QVERIFY2(parts.value(1).toInt() >= 16 && parts.value(1) == parts.value(2), qPrintable(*icon));

        // Without a window manager nobody else gives the window the focus, and the key press below
        // goes to the focused window.
        QVERIFY(run(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, env));
        QVERIFY(run(xdotool, {QStringLiteral("key"), QStringLiteral("ctrl+q")}, env));
        QVERIFY2(program.waitForFinished(15000), "Ctrl+Q did not end the program");
        // Ending is not enough: a crash on the way out would also stop the process, and the exit
        // code tells of an orderly return.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void firstWindowFitsTheScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("scale");
        // A remembered place as x, y, width and height, in the form windowPlaceIsRemembered()
        // reads back. Empty means a first start.
        QTest::addColumn<QString>("stored");
        QTest::newRow("1366 x 768 laptop") << QStringLiteral("1366x768") << QStringLiteral("1") << QString();
        // At scale 2 this screen has room for just 960 x 540 of the program's own units, so it is
        // the tighter of the two first starts.
        QTest::newRow("1920 x 1080 at scale 2")
            << QStringLiteral("1920x1080") << QStringLiteral("2") << QString();
        // Too large in both directions, and with its corner well inside the screen: moving the
        // window alone could not make it fit.
        QTest::newRow("stored larger than the screen")
            << QStringLiteral("1366x768") << QStringLiteral("1") << QStringLiteral("900,500,3000,2000");
        // Starts at x = 4000 on a screen that ends at 1366. The size would fit, so here it is the
        // position that has to change.
        QTest::newRow("stored on a screen gone")
            << QStringLiteral("1366x768") << QStringLiteral("1") << QStringLiteral("4000,100,800,600");
    }

    // The real program's window, on a screen smaller than the default size, scaled up, or with a
    // remembered place that no longer fits, lies wholly on the screen as the desktop sees it.
    void firstWindowFitsTheScreen() {
        QFETCH(QString, screen);
        QFETCH(QString, scale);
        QFETCH(QString, stored);
        QTemporaryDir home;
        if (!stored.isEmpty())
            QVERIFY(writeSettings(home, QJsonObject{{QStringLiteral("window_geometry"), stored}}));
        // "1366x768" is cut at the x into 1366 and 768.
        const QSize screenSize(screen.section(u'x', 0, 0).toInt(), screen.section(u'x', 1).toInt());
        Program program;
        QVERIFY(program.start(home, screen, scale));
        // Asked from the X server in real pixels, the same unit as the screen's size, so the scale
        // needs no conversion.
        const QRect onScreen = program.geometry();
        // Keeps a failed query apart from a window in the wrong place.
        QVERIFY(!onScreen.isEmpty());
        // Edges may coincide: a window filling the whole screen from 0,0 passes.
        QVERIFY2(QRect(QPoint(0, 0), screenSize).contains(onScreen),
                 qPrintable(QStringLiteral("window %1,%2 %3 x %4 on a %5 screen")
                                .arg(onScreen.x())
                                .arg(onScreen.y())
                                .arg(onScreen.width())
                                .arg(onScreen.height())
                                .arg(screen)));
    }

    // Moved and resized, the window comes back there at the next start.
    void windowPlaceIsRemembered() {
        QTemporaryDir home;
        const QRect place(40, 30, 800, 600);
        {
            // The block ends the first program and its X server before the second start, so the
            // place can only come from the settings in `home`.
            Program program;
            QVERIFY(program.start(home, QStringLiteral("1366x768"), QStringLiteral("1")));
            QVERIFY(program.xdotool({QStringLiteral("windowsize"), program.window(),
                                     QString::number(place.width()), QString::number(place.height())}));
            QVERIFY(program.xdotool({QStringLiteral("windowmove"), program.window(),
                                     QString::number(place.x()), QString::number(place.y())}));
            // The program and the X server act on the two requests in their own time, so the new
            // place is polled for.
            QTRY_COMPARE(program.geometry(), place);
            // Waits until the place has reached the file, with more time than usual, so the quit
            // that follows is not what has to save it.
            QTRY_COMPARE_WITH_TIMEOUT(readSetting(home, QStringLiteral("window_geometry")),
                                      QStringLiteral("40,30,800,600"), 10000);
            QVERIFY(program.quit());
        }
        Program again;
        // The same `home` and the same screen as before; on a smaller one the program might have
        // to move the window.
        QVERIFY(again.start(home, QStringLiteral("1366x768"), QStringLiteral("1")));
        // The window may be visible a moment before it has taken its stored place.
        QTRY_COMPARE(again.geometry(), place);
    }

    // Ends the shared application while the server and the temporary folder it uses are still
    // there.
    void cleanupTestCase() { _ui.reset(); }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
