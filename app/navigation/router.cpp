/*
 * Turns location texts into stacks of pages and keeps those stacks. matchChain() parses a location
 * and returns its pages, parents first; go() replaces a stack with that chain, while push()
 * normally adds just the last page. Each tab has its own stack in _branches, and _window holds the
 * pages shown over the whole window, which location() and pop() look at first. toList() turns a
 * stack into variant maps for its readers, and navigationChanged tells them to read again.
 */
#include "app/navigation/router.h"

#include <QJSValueIterator>
#include <QUrl>
#include <QUrlQuery>

#include <iterator>
#include <utility>

namespace orvelle {

namespace {

const QString LibraryScreen = QStringLiteral("LibraryScreen");

constexpr int library = int(Branch::Library);
// The branch of a page shown over the whole window.
constexpr int overWindow = -1;

// Each page kind's component, under the QML module's folder. A page that takes parameters gets them
// from its routes' `params` (below, in matchChain), with a default in parameterDefaults for any a
// route may leave out, and declares each as a required property; links to it come from link().
constexpr std::pair<const char *, const char *> PageFiles[] = {
    {"LibraryScreen", "screens/library/LibraryScreen.qml"},
    {"PlaylistScreen", "screens/playlist/PlaylistScreen.qml"},
    {"DownloadedSongsScreen", "screens/downloaded/DownloadedSongsScreen.qml"},
    {"SearchScreen", "screens/search/SearchScreen.qml"},
    {"RequestsScreen", "screens/request/RequestsScreen.qml"},
    {"SettingsScreen", "screens/settings/SettingsScreen.qml"},
    {"EulaScreen", "screens/welcome/EulaScreen.qml"},
    {"InvalidLink", "screens/common/InvalidLinkPage.qml"},
    {"NoId", "screens/common/NoIdPage.qml"},
    {"NotFound", "screens/common/NotFoundPage.qml"},
};

// The parameters a page declares that some of its routes leave out, with the value they take then.
QVariantMap parameterDefaults(const QString &page) {
    // One screen serves the normal library and both pickers, and each route sets only some of its
    // parameters. The song picker, for example, gives no itemId or isFolder, so they come from
    // here.
    if (page == LibraryScreen)
        return {{QStringLiteral("folderId"), QString()},
                {QStringLiteral("mode"), QStringLiteral("normal")},
                {QStringLiteral("songId"), QString()},
                {QStringLiteral("itemId"), QString()},
                {QStringLiteral("isFolder"), false}};
    return {};
}

// A parsed location together with its query as written, still encoded, so that matchChain() can
// put the same query on the parent pages' locations.
struct Parsed {
    Location location;
    QString rawQuery;
};

// For "/library/a%2Fb/?x=1#top" the fragment is dropped, rawQuery is "x=1", the path becomes
// "/library/a%2Fb" and the segments are "library" and "a/b".
Parsed parseWithQuery(const QString &text) {
    Parsed out;
    QString rest = text;
    // The fragment goes first, so a question mark inside it is not taken for the start of the
    // query.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    QString path = question >= 0 ? rest.left(question) : rest;
    out.rawQuery = question >= 0 ? rest.mid(question + 1) : QString();

    if (path.isEmpty())
        path = QStringLiteral("/");
    // Removes one trailing slash only: "/library/" equals "/library", while "/library//" keeps an
    // empty second segment, which matchChain() answers with InvalidLink.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    out.location.path = path;
    // The root path and a path without a leading slash leave the segments empty, so neither
    // matches a route.
    if (path != QLatin1String("/") && path.startsWith(QLatin1Char('/'))) {
        // Splits before decoding, so an encoded slash stays part of its segment and an id may
        // contain one.
        const QStringList raw = path.mid(1).split(QLatin1Char('/'));
        for (const QString &segment : raw)
            out.location.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    }

    const QUrlQuery query(out.rawQuery);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        out.location.query.insert(key, value);
    return out;
}

RouteMatch make(QString page, QVariantMap params, int branch, QString location, bool fullscreenDialog = false,
                QString name = {}) {
    RouteMatch m;
    m.page = std::move(page);
    m.params = std::move(params);
    m.branch = branch;
    m.location = std::move(location);
    m.fullscreenDialog = fullscreenDialog;
    m.name = std::move(name);
    return m;
}

RouteMatch noId(const QString &location) {
    // An ordinary, unnamed page: it is not closed together with the picker pages.
    return make(QStringLiteral("NoId"), {}, overWindow, location);
}

// Builds one picker page. Only the root of a chain is passed root = true and becomes a fullscreen
// dialog; every page made here carries the PickerFlow name, by which popUntilName() can close the
// whole run.
RouteMatch songPicker(const QString &folderId, const Location &loc, const QString &location, bool root) {
    // An empty id identifies nothing, as an absent one.
    const QString songId = loc.query.value(QStringLiteral("songId"));
    if (songId.isEmpty())
        return noId(location);
    return make(LibraryScreen,
                {{QStringLiteral("folderId"), folderId},
                 {QStringLiteral("mode"), QStringLiteral("songPicker")},
                 {QStringLiteral("songId"), songId}},
                overWindow, location, root, QString::fromLatin1(Router::PickerFlow));
}

RouteMatch folderPicker(const QString &folderId, const Location &loc, const QString &location, bool root) {
    QString itemId = loc.query.value(QStringLiteral("itemId"));
    // An itemId wins over a playlistId, and an empty itemId counts as missing. With "playlistId=7"
    // alone, the item is "7".
    if (itemId.isEmpty())
        itemId = loc.query.value(QStringLiteral("playlistId"));
    if (itemId.isEmpty())
        return noId(location);
    // Only the exact text marks a folder.
    const bool isFolder = loc.query.value(QStringLiteral("isFolder")) == QLatin1String("true");
    return make(LibraryScreen,
                {{QStringLiteral("folderId"), folderId},
                 {QStringLiteral("mode"), QStringLiteral("folderPicker")},
                 {QStringLiteral("itemId"), itemId},
                 {QStringLiteral("isFolder"), isFolder}},
                overWindow, location, root, QString::fromLatin1(Router::PickerFlow));
}

} // namespace

Location Location::parse(const QString &text) {
    return parseWithQuery(text).location;
}

QVariantMap RouteMatch::pageProperties() const {
    // The defaults go in first so that the route's own values overwrite them.
    QVariantMap out = parameterDefaults(page);
    out.insert(params);
    return out;
}

QVariantMap RouteMatch::toVariantMap() const {
    return {{QStringLiteral("page"), page},
            {QStringLiteral("params"), params},
            {QStringLiteral("properties"), pageProperties()},
            {QStringLiteral("branch"), branch},
            {QStringLiteral("fullscreenDialog"), fullscreenDialog},
            {QStringLiteral("name"), name},
            {QStringLiteral("location"), location},
            {QStringLiteral("found"), found}};
}

// Lists the pages for a location from the outermost parent to the page itself. The list is never
// empty, which match(), go() and push() rely on, and all its pages share one branch. For
// "/library/playlist/42?x=1" it holds the library at "/library?x=1" and then the playlist page
// with playlistId "42".
std::vector<RouteMatch> Router::matchChain(const QString &location) {
    const Parsed parsed = parseWithQuery(location);
    const Location &loc = parsed.location;
    const QStringList &s = loc.segments;
    // Parents keep the full query because the picker roots read their ids from it too; without it,
    // their locations could not be opened again to the same page.
    const QString withQuery = parsed.rawQuery.isEmpty() ? QString() : QLatin1Char('?') + parsed.rawQuery;
    const auto parent = [&](const QString &path) { return path + withQuery; };

    if (!s.isEmpty() && loc.path.startsWith(QLatin1Char('/'))) {
        const QString &first = s.first();
        if (first == QLatin1String("library")) {
            const RouteMatch root = make(
                LibraryScreen,
                {{QStringLiteral("folderId"), QString()}, {QStringLiteral("mode"), QStringLiteral("normal")}},
                library, parent(QStringLiteral("/library")));
            if (s.size() == 1)
                return {root};
            // "playlist/:playlistId" is tried before ":folderId".
            if (s.size() == 3 && s.at(1) == QLatin1String("playlist"))
                return {root, make(QStringLiteral("PlaylistScreen"),
                                   {{QStringLiteral("playlistId"), s.at(2)}}, library, location)};
            // Two segments always mean a folder, so "/library/playlist" opens the folder whose id
            // is "playlist". Other library paths with three or more segments fall through to
            // NotFound.
            if (s.size() == 2) {
                if (s.at(1).isEmpty())
                    return {root, make(QStringLiteral("InvalidLink"), {}, library, location)};
                return {root, make(LibraryScreen,
                                   {{QStringLiteral("folderId"), s.at(1)},
                                    {QStringLiteral("mode"), QStringLiteral("normal")}},
                                   library, location)};
            }
        } else if (s.size() == 1 && first == QLatin1String("downloaded")) {
            // Beside the library rather than under it, where any name is a folder's id.
            const RouteMatch root = make(
                LibraryScreen,
                {{QStringLiteral("folderId"), QString()}, {QStringLiteral("mode"), QStringLiteral("normal")}},
                library, parent(QStringLiteral("/library")));
            return {root, make(QStringLiteral("DownloadedSongsScreen"), {}, library, location)};
        } else if (s.size() == 1 && first == QLatin1String("search")) {
            return {make(QStringLiteral("SearchScreen"), {}, int(Branch::Search), location)};
        } else if (s.size() == 1 && first == QLatin1String("requests")) {
            return {make(QStringLiteral("RequestsScreen"), {}, int(Branch::Requests), location)};
        } else if (s.size() == 1 && first == QLatin1String("settings")) {
            return {make(QStringLiteral("SettingsScreen"), {}, int(Branch::Settings), location)};
        } else if (first == QLatin1String("picker") && s.size() <= 2) {
            // The root and the folder page check the ids separately, so "/picker/f1" without a
            // songId yields two NoId pages.
            const RouteMatch root = songPicker(QString(), loc, parent(QStringLiteral("/picker")), true);
            if (s.size() == 1)
                return {root};
            return {root, songPicker(s.at(1), loc, location, false)};
        } else if (first == QLatin1String("folder-picker") && s.size() <= 2) {
            const RouteMatch root =
                folderPicker(QString(), loc, parent(QStringLiteral("/folder-picker")), true);
            if (s.size() == 1)
                return {root};
            return {root, folderPicker(s.at(1), loc, location, false)};
        }
    }

    // Reached by any path that no route above returned for, including "/", which the constructor
    // replaces before it calls go(). The page gets the full location text as its parameter.
    RouteMatch notFound =
        make(QStringLiteral("NotFound"), {{QStringLiteral("location"), location}}, overWindow, location);
    notFound.found = false;
    return {notFound};
}

RouteMatch Router::match(const QString &location) {
    return matchChain(location).back();
}

QString Router::branchRoot(int branch) {
    // Also turns away overWindow, which is negative and has no tab.
    if (branch < 0 || branch >= BranchCount)
        return {};
    return QString::fromLatin1(Tabs[size_t(branch)].rootLocation);
}

QVariantList Router::tabs() {
    QVariantList out;
    // Labels are translated on each call, so a list fetched earlier keeps the language it was
    // built in.
    for (const Tab &tab : Tabs)
        out.append(QVariantMap{{QStringLiteral("label"), QCoreApplication::translate("Router", tab.label)},
                               {QStringLiteral("icon"), QString::fromLatin1(tab.icon)},
                               {QStringLiteral("location"), QString::fromLatin1(tab.rootLocation)}});
    return out;
}

// The inverse of parsing: segments "library" and "a/b" with the query x = "1 2" give
// "/library/a%2Fb?x=1%202". Each part is encoded on its own, so slashes, ampersands and equals
// signs inside a value cannot split it.
QString Router::linkTo(const QStringList &segments, const QList<std::pair<QString, QString>> &query) {
    QString out;
    for (const QString &segment : segments)
        out += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    if (out.isEmpty())
        out = QStringLiteral("/");
    QChar separator = QLatin1Char('?');
    for (const auto &[key, value] : query) {
        out += separator + QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = QLatin1Char('&');
    }
    return out;
}

QString Router::link(const QStringList &segments, const QJSValue &query) {
    QList<std::pair<QString, QString>> items;
    if (query.isObject()) {
        QJSValueIterator it(query);
        while (it.hasNext()) {
            it.next();
            const QJSValue value = it.value();
            // Undefined and null values leave the key out, so a caller can pass optional
            // parameters as they are. A boolean true becomes "true", the exact text folderPicker()
            // looks for.
            if (!value.isUndefined() && !value.isNull())
                items.append({it.name(), value.toString()});
        }
    }
    return linkTo(segments, items);
}

// Falls back to the last entry of PageFiles for an unknown kind, so NotFound has to stay at the
// end of that table.
QUrl Router::pageUrl(const QString &page) {
    // The last entry, NotFound's, stands for every unknown kind.
    const char *file = std::end(PageFiles)[-1].second;
    for (const auto &[name, path] : PageFiles) {
        if (page == QLatin1String(name)) {
            file = path;
            break;
        }
    }
    return QUrl(QStringLiteral("qrc:/Orvelle/qml/") + QString::fromLatin1(file));
}

Router::Router(const QString &initialLocation, QObject *parent)
    : QObject(parent) {
    // No location and the bare root both open the library, as "/" itself matches no route.
    const bool none = initialLocation.isEmpty() || initialLocation == QLatin1String("/");
    go(none ? branchRoot(int(Branch::Library)) : initialLocation);
}

// Each entry gets a new key, even for a location that is already open, so the same page opened
// twice can be told apart by key.
Router::Entry Router::makeEntry(RouteMatch match, bool poppable) {
    return Entry{QString::number(_nextKey++), std::move(match), poppable};
}

QVariantList Router::toList(const std::vector<Entry> &entries) {
    QVariantList list;
    list.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries) {
        QVariantMap map = e.match.toVariantMap();
        map.insert(QStringLiteral("key"), e.key);
        map.insert(QStringLiteral("poppable"), e.poppable);
        list.append(map);
    }
    return list;
}

QVariantList Router::branches() const {
    QVariantList out;
    // The explicit QVariant keeps each stack as one nested list; appending the list itself would
    // join all stacks into one flat list.
    for (const auto &branch : _branches)
        out.append(QVariant(toList(branch)));
    return out;
}

QVariantList Router::branchPages(int branch) const {
    if (branch < 0 || branch >= BranchCount)
        return {};
    return toList(_branches[size_t(branch)]);
}

QVariantList Router::windowPages() const {
    return toList(_window);
}

// The page on top decides: the last window page if there is one, otherwise the last page of the
// current tab.
QString Router::location() const {
    if (!_window.empty())
        return _window.back().match.location;
    const auto &branch = _branches[size_t(_currentBranch)];
    return branch.empty() ? QString() : branch.back().match.location;
}

// Does not check the range: callers pass a matched route's branch or an index they have checked.
void Router::setCurrentBranch(int index) {
    if (_currentBranch == index)
        return;
    _currentBranch = index;
    Q_EMIT currentBranchChanged();
}

void Router::ensureBranchBuilt(int index) {
    auto &branch = _branches[size_t(index)];
    if (branch.empty())
        branch.push_back(makeEntry(match(branchRoot(index))));
}

// Replaces the target stack with the whole chain. Window pages that are poppable are closed, even
// when the location belongs to a tab; the others are kept and end up on top of the new pages in
// their old order. The stacks of other tabs stay as they were.
void Router::go(const QString &location) {
    std::vector<RouteMatch> chain = matchChain(location);
    std::vector<Entry> kept;
    for (Entry &e : _window) {
        if (!e.poppable)
            kept.push_back(std::move(e));
    }
    _window.clear();

    // The first page's branch stands for the whole chain, since matchChain() never mixes branches.
    const int branch = chain.front().branch;
    if (branch >= 0) {
        auto &stack = _branches[size_t(branch)];
        stack.clear();
        for (RouteMatch &m : chain)
            stack.push_back(makeEntry(std::move(m)));
        // Comes after the stack is filled, so a handler of currentBranchChanged already finds the
        // new pages.
        setCurrentBranch(branch);
    } else {
        // The tab shell stays below every window page; its current branch is built.
        ensureBranchBuilt(_currentBranch);
        for (RouteMatch &m : chain)
            _window.push_back(makeEntry(std::move(m)));
    }
    // Put back last so that a page that may not be popped still covers what was just opened.
    for (Entry &e : kept)
        _window.push_back(std::move(e));
    Q_EMIT navigationChanged();
}

// Adds the location's own page on top of its stack and leaves _window otherwise untouched. Pushing
// "/library/playlist/42" onto a used library stack adds one page; on an empty one it adds the
// library root and then the playlist.
void Router::push(const QString &location) {
    std::vector<RouteMatch> chain = matchChain(location);
    RouteMatch leaf = std::move(chain.back());
    const int branch = leaf.branch;
    if (branch >= 0) {
        auto &stack = _branches[size_t(branch)];
        if (stack.empty()) {
            // A branch never shown gets the location's parents below it, as with go.
            chain.pop_back();
            for (RouteMatch &m : chain)
                stack.push_back(makeEntry(std::move(m)));
        }
        stack.push_back(makeEntry(std::move(leaf)));
        setCurrentBranch(branch);
    } else {
        _window.push_back(makeEntry(std::move(leaf)));
    }
    Q_EMIT navigationChanged();
}

// Closes one page and returns whether it did. Window pages go first, and one that is not poppable
// blocks the call even if the tab below has pages to close. A tab's first page is never removed.
bool Router::pop() {
    if (!_window.empty()) {
        if (!_window.back().poppable)
            return false;
        _window.pop_back();
        Q_EMIT navigationChanged();
        return true;
    }
    auto &branch = _branches[size_t(_currentBranch)];
    if (branch.size() <= 1)
        return false;
    branch.pop_back();
    Q_EMIT navigationChanged();
    return true;
}

void Router::popUntilName(const QString &name) {
    bool changed = false;
    // Closes pages as long as they do carry the name, and stops at the first one that is named
    // otherwise or is not poppable. Pages of that name further down stay open.
    while (!_window.empty() && _window.back().poppable && _window.back().match.name == name) {
        _window.pop_back();
        changed = true;
    }
    if (changed)
        Q_EMIT navigationChanged();
}

// Shows a tab with its stack as it was left, or, with reset, cut back to its first page, which
// keeps its entry and key. Window pages stay open over it, and an index out of range does nothing.
void Router::goBranch(int index, bool reset) {
    if (index < 0 || index >= BranchCount)
        return;
    auto &branch = _branches[size_t(index)];
    if (reset && branch.size() > 1)
        branch.erase(branch.begin() + 1, branch.end());
    // Built before the switch, so the tab is never current with an empty stack.
    ensureBranchBuilt(index);
    setCurrentBranch(index);
    Q_EMIT navigationChanged();
}

// Opens a page by kind, without a location or a route lookup, always over the window. The returned
// key is what removePage() and hasPage() take to find this page again.
QString Router::pushPage(const QString &page, const QVariantMap &params, bool fullscreenDialog,
                         bool poppable) {
    RouteMatch m;
    m.page = page;
    m.params = params;
    m.fullscreenDialog = fullscreenDialog;
    _window.push_back(makeEntry(std::move(m), poppable));
    Q_EMIT navigationChanged();
    return _window.back().key;
}

// Removes a window page wherever it lies in the stack, even one that pop() refuses to close. Tab
// pages are not searched, so their keys give false, as does a page already closed.
bool Router::removePage(const QString &key) {
    for (auto it = _window.begin(); it != _window.end(); ++it) {
        if (it->key == key) {
            _window.erase(it);
            Q_EMIT navigationChanged();
            return true;
        }
    }
    return false;
}

bool Router::hasPage(const QString &key) const {
    for (const Entry &e : _window) {
        if (e.key == key)
            return true;
    }
    return false;
}

} // namespace orvelle
