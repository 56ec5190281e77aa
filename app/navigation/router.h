#pragma once

#include "app/util/qml_singleton.h"

#include <QCoreApplication>
#include <QJSValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <utility>
#include <vector>

namespace orvelle {

// A location text taken apart. Path segments and query values are percent-decoded; a single
// trailing "/" is not part of the path ("/library/" is "/library").
struct Location {
    QString path;
    QStringList segments;
    // A key given twice keeps its last value.
    QMap<QString, QString> query;

    [[nodiscard]] static Location parse(const QString &text);
};

// The tab shell's branches, in the order of their tabs.
enum class Branch : int { Library, Search, Requests, Settings };

// One tab: its label, its icon's name and the location of its branch's root page.
struct Tab {
    const char *label;
    const char *icon;
    const char *rootLocation;
};

// What one location shows. Page kinds are the names QML maps to its page components.
struct RouteMatch {
    QString page;
    QVariantMap params;
    // A Branch for a page of a tab branch, -1 for a page over the whole window.
    int branch = -1;
    bool fullscreenDialog = false;
    // Page name for pop-until-name; empty for unnamed pages.
    QString name;
    QString location;
    bool found = true;

    // What the page's component is made with: its parameters (`params`, and the value a route
    // leaves out for each parameter the page declares), one required property each.
    [[nodiscard]] QVariantMap pageProperties() const;
    [[nodiscard]] QVariantMap toVariantMap() const;
};

// The one router: the route table, the four tab branches with their own page stacks (kept while
// another tab is shown, built when first shown) and the window's page stack above the tab shell.
class Router : public QObject, public QmlSingleton<Router> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY currentBranchChanged)
    // Four lists of page entries; a branch that was never shown has an empty list.
    Q_PROPERTY(QVariantList branches READ branches NOTIFY navigationChanged)
    // The pages above the tab shell, bottom first.
    Q_PROPERTY(QVariantList windowPages READ windowPages NOTIFY navigationChanged)
    // The location of the page on top.
    Q_PROPERTY(QString location READ location NOTIFY navigationChanged)
    // The tabs in their order, each {label, icon, location}.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    // The name the song and folder pickers' pages carry, for popUntilName.
    Q_PROPERTY(QString pickerFlow READ pickerFlow CONSTANT)

public:
    static constexpr std::array<Tab, 4> Tabs{{
        {QT_TRANSLATE_NOOP("Router", "Library"), "library", "/library"},
        {QT_TRANSLATE_NOOP("Router", "Search"), "search", "/search"},
        {QT_TRANSLATE_NOOP("Router", "Request"), "mail", "/requests"},
        {QT_TRANSLATE_NOOP("Router", "Settings"), "settings", "/settings"},
    }};
    static constexpr int BranchCount = int(Tabs.size());
    static constexpr auto PickerFlow = "picker_flow";

    // An empty or "/" initial location starts at "/library". No default: QML must never make a
    // router of its own (see QmlSingleton).
    explicit Router(const QString &initialLocation, QObject *parent = nullptr);

    // Parent pages first, the location's own page last. Never empty: an unknown location gives
    // one not-found page.
    [[nodiscard]] static std::vector<RouteMatch> matchChain(const QString &location);
    [[nodiscard]] static RouteMatch match(const QString &location);
    [[nodiscard]] static QString branchRoot(int branch);

    [[nodiscard]] int currentBranch() const { return _currentBranch; }
    [[nodiscard]] QVariantList branches() const;
    [[nodiscard]] QVariantList windowPages() const;
    [[nodiscard]] QString location() const;
    [[nodiscard]] QVariantList branchPages(int branch) const;
    [[nodiscard]] static QVariantList tabs();
    [[nodiscard]] static QString pickerFlow() { return QString::fromLatin1(PickerFlow); }

    // A location made of path segments and query items, each percent-encoded, so any id can be
    // part of one: link({"library", "playlist", id}) is "/library/playlist/<id encoded>".
    [[nodiscard]] static QString linkTo(const QStringList &segments,
                                        const QList<std::pair<QString, QString>> &query = {});
    // The same for QML: `query` is an object whose properties become the query items in their
    // order; undefined and null ones are left out, others are written as their text.
    Q_INVOKABLE static QString link(const QStringList &segments, const QJSValue &query = QJSValue());

    // The component file of a page kind (NotFound's for an unknown kind). Entries carry the
    // page's initial properties as `properties`; the page stack adds `pageKey`, `location` and
    // `fullscreenDialog`, which every page has from AppPage.
    Q_INVOKABLE static QUrl pageUrl(const QString &page);

    Q_INVOKABLE QVariantMap resolve(const QString &location) const { return match(location).toVariantMap(); }

    // Replaces the navigation by the location's pages: a branch location selects its branch and
    // sets that branch's stack; a window location is shown above the shell. Pages that refuse to
    // be popped (the terms) stay on top.
    Q_INVOKABLE void go(const QString &location);
    // Adds the location's own page: on its branch's stack (selecting that branch) or on the
    // window's stack.
    Q_INVOKABLE void push(const QString &location);
    // Closes the topmost page: the window's top page, else the current branch's top page above
    // its root. False when there was nothing to close or the top page refuses.
    Q_INVOKABLE bool pop();
    // Pops window pages as long as the topmost one carries `name`.
    Q_INVOKABLE void popUntilName(const QString &name);
    // Shows the branch as it was left, or back at its root page when `reset`.
    Q_INVOKABLE void goBranch(int index, bool reset = false);
    // A window page that is not a location (the terms screen). Returns its key.
    Q_INVOKABLE QString pushPage(const QString &page, const QVariantMap &params = {},
                                 bool fullscreenDialog = true, bool poppable = true);
    // Removes one window page wherever it is in the stack.
    Q_INVOKABLE bool removePage(const QString &key);
    Q_INVOKABLE bool hasPage(const QString &key) const;

Q_SIGNALS:
    void currentBranchChanged();
    void navigationChanged();

private:
    struct Entry {
        QString key;
        RouteMatch match;
        bool poppable = true;
    };

    Entry makeEntry(RouteMatch match, bool poppable = true);
    void ensureBranchBuilt(int index);
    void setCurrentBranch(int index);
    [[nodiscard]] static QVariantList toList(const std::vector<Entry> &entries);

    std::array<std::vector<Entry>, BranchCount> _branches;
    std::vector<Entry> _window;
    int _currentBranch = 0;
    quint64 _nextKey = 1;
};

} // namespace orvelle
