#pragma once

// Starts the real application in a real window (offscreen platform) with real services in a
// temporary folder, and drives it the way a person would: clicks, keys, screenshots.
// What a UI test uses besides: the settings keys, Qt Test and the Qt Quick types.
#include "app/main.h"
#include "app/navigation/router.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/preferences/preferences_store.h"
#include "platform/registry/service_registry.h"

#include <QCoroTask>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <functional>
#include <memory>

namespace orvelle::test {

class UiApp {
public:
    static constexpr QSize desktopSize{1120, 780};

    // What an earlier run left in a folder: the terms accepted and, when given, the server's address,
    // the stored login entry as the program writes it, and the login token in the keyring.
    static void prepare(const QString &folder, const QString &serverUrl = {}, const QString &storedLogin = {},
                        const QString &token = {});
    // The test user's stored login entry; the token inside it when given (then no keyring is needed).
    [[nodiscard]] static QString loginEntry(const QString &userId = QStringLiteral("user-tester"),
                                            const QString &token = {});

    // The program as the test user left it after logging in on an earlier run: terms accepted, the
    // server's address and the login stored, the token in the keyring. Null when it did not start.
    [[nodiscard]] static std::unique_ptr<UiApp> startLoggedIn(const QString &folder, const QString &serverUrl,
                                                              const QString &token, QSize size = desktopSize);

    // The program before its start, with "Continue with the next song" on and the support directory
    // pointed where start-up will point it, so that a test can write the queue an earlier run saved.
    [[nodiscard]] static std::unique_ptr<UiApp> beforeQueueRestore(const QString &folder);

    // `folder` holds the settings file and the support directory; a second UiApp on the same
    // folder is a restart.
    explicit UiApp(const QString &folder);
    ~UiApp();

    [[nodiscard]] platform::PreferencesStore &store() const { return *_store; }
    // What start-up takes its services from; a test swaps one before start().
    [[nodiscard]] platform::ServiceRegistry &services() { return _registry; }

    // Start-up and the interface in a window of a desktop size.
    bool start(QSize size = desktopSize);
    void stop();

    // Logs in through the state holder, as the login dialog does; true when it did.
    bool logIn(const QString &user, const QString &password);

    [[nodiscard]] Application &app() const { return *_app; }
    [[nodiscard]] Router &router() const { return _app->router(); }
    [[nodiscard]] QQuickView &view() const { return *_view; }
    [[nodiscard]] int framesDrawn() const { return int(_frames->count()); }

    // The visible item of that name anywhere in the window, dialogs included; null if none.
    [[nodiscard]] QQuickItem *item(const QString &name) const;
    // Any object of that name (a dialog, a hidden item).
    [[nodiscard]] QObject *object(const QString &name) const;
    [[nodiscard]] QVariant property(const QString &name, const char *prop) const;

    // The page on top of the window: the top window page, else the shown branch's top page.
    [[nodiscard]] QQuickItem *topPage() const;
    // The current tab's page stack is not moving a page in or out.
    [[nodiscard]] bool pageStackIdle() const;
    // The location the top page was opened at.
    [[nodiscard]] QString topLocation() const;

    // The texts under `from` that are elided or cut off: none should be at a sensible size.
    [[nodiscard]] static QStringList truncatedTexts(QQuickItem *from);

    // Waits until the item has stayed in place for a few frames (layouts, page transitions).
    void settle(QQuickItem *target) const;
    // Scrolls the nearest scrolling ancestor so that the item is inside the window, as a person
    // would before clicking it.
    void reveal(QQuickItem *target) const;

    void click(QQuickItem *target) const;
    void click(const QString &name) const { click(item(name)); }
    void type(const QString &text) const;
    void key(Qt::Key k) const;

    // Waits until the window has drawn `count` more frames.
    void waitFrames(int count = 2) const;

    // Lets animations end and draws, then saves the window as ORVELLE_BINARY_DIR/screenshots/<name>.
    void screenshot(const QString &name) const;

    // The visible item of that name inside `from`.
    [[nodiscard]] static QQuickItem *itemIn(QQuickItem *from, const QString &name);

private:
    static QObject *find(QQuickItem *from, const QString &name, bool visibleOnly);

    QString _folder;
    std::shared_ptr<platform::PreferencesStore> _store;
    platform::ServiceRegistry _registry;
    std::unique_ptr<Application> _app;
    std::unique_ptr<QQuickView> _view;
    std::unique_ptr<QSignalSpy> _frames;
};

// An item's "text" property, or a marker that says it was not there.
inline QString text(const QQuickItem *item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace orvelle::test
