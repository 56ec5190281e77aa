/*
 * Runs the application inside the test process and drives its window with synthetic input.
 * Settings and an optional login token are written first, then the constructor builds the service
 * registry, and start() creates the application, its view and the frame counter the waiting
 * helpers read. Lookups walk the item tree down from the window's content item, and a click first
 * settles and scrolls its target. Lookups by name, input and frame waits dereference the view, so
 * they belong between start() and stop().
 */
#include "support/ui_app.h"

#include "app/service/api/auth/auth_cubit.h"
#include "app/service/api/auth/auth_repository.h"
#include "app/service/preferences/settings_repository.h"
#include "app/util/app_paths.h"
#include "platform/keychain/keychain.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

namespace orvelle::test {

void UiApp::prepare(const QString &folder, const QString &serverUrl, const QString &storedLogin,
                    const QString &token) {
    platform::PreferencesStore store(folder + QStringLiteral("/settings.json"));
    QCoro::waitFor(store.setBool(settings_keys::hasAcceptedEula, true));
    if (!serverUrl.isEmpty())
        QCoro::waitFor(store.setString(settings_keys::serverUrl, serverUrl));
    if (!storedLogin.isEmpty())
        QCoro::waitFor(store.setString(settings_keys::loggedInUser, storedLogin));
    // The token goes to the keychain and not into the folder, so picking another folder does not
    // by itself separate it from an earlier test's token.
    if (!token.isEmpty())
        QCoro::waitFor(platform::Keychain().write(AuthRepository::tokenKey, token));
}

std::unique_ptr<UiApp> UiApp::beforeQueueRestore(const QString &folder) {
    prepare(folder);
    {
        // The block ends this store before the UiApp constructor asks its registry for one on the
        // same file.
        platform::PreferencesStore store(folder + QStringLiteral("/settings.json"));
        QCoro::waitFor(store.setBool(settings_keys::continuousPlayEnabled, true));
    }
    auto ui = std::make_unique<UiApp>(folder);
    setAppSupportDirectory(folder + QStringLiteral("/support/"));
    return ui;
}

QString UiApp::loginEntry(const QString &userId, const QString &token) {
    if (token.isEmpty())
        return QStringLiteral(R"({"id":"%1","username":"tester"})").arg(userId);
    // The two-argument arg() fills both places in one pass, so a user id that contains "%2" is not
    // expanded again.
    return QStringLiteral(R"({"id":"%1","username":"tester","token":"%2"})").arg(userId, token);
}

std::unique_ptr<UiApp> UiApp::startLoggedIn(const QString &folder, const QString &serverUrl,
                                            const QString &token, QSize size) {
    prepare(folder, serverUrl, loginEntry(), token);
    auto ui = std::make_unique<UiApp>(folder);
    if (!ui->start(size))
        return nullptr;
    return ui;
}

UiApp::UiApp(const QString &folder)
    : _folder(folder) {
    // The style has to be chosen before the first Qt Quick Controls are loaded; a second UiApp in
    // the same process finds it set and leaves it alone.
    if (QQuickStyle::name() != QLatin1String("Material"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    _registry = hostServices(folder + QStringLiteral("/support"), folder + QStringLiteral("/settings.json"));
    // Taken once here, so a PreferencesStore registered through services() later is not the one
    // store() returns.
    _store = _registry.get<platform::PreferencesStore>();
}

UiApp::~UiApp() {
    stop();
}

bool UiApp::start(QSize size) {
    _app = QCoro::waitFor(Application::create(_registry));
    _view = std::make_unique<QQuickView>();
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->setColor(QColor(0x12, 0x12, 0x12));
    _view->resize(size);
    // Connected before the window is shown, so that framesDrawn() counts from the first frame.
    _frames = std::make_unique<QSignalSpy>(_view.get(), &QQuickWindow::frameSwapped);
    _app->startInterface(*_view->engine(), *_view);
    if (_view->status() != QQuickView::Ready) {
        for (const auto &e : _view->errors())
            qWarning().noquote() << e.toString();
        return false;
    }
    _view->show();
    // The player panel is built after the first page shows; the loader hands it over complete.
    return QTest::qWaitForWindowExposed(_view.get()) &&
           QTest::qWaitFor(
               [this] {
                   QObject *loader = object(QStringLiteral("playerLoader"));
                   return loader && loader->property("item").value<QObject *>();
               },
               10000);
}

void UiApp::stop() {
    // The view goes before the application whose interface it shows. Resetting an empty pointer
    // does nothing, so the destructor may call stop() again after a test did.
    _view.reset();
    _frames.reset();
    _app.reset();
    // Requests still waiting end as cancelled on the loop's next turn; give it that turn, as
    // the program's own loop would, so their frames are freed before the test case ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents() on its own leaves deferred deletes in the queue when no event loop is
    // running, so both calls are needed.
    QCoreApplication::processEvents();
}

bool UiApp::logIn(const QString &user, const QString &password) {
    QCoro::waitFor(_app->authCubit().login(user, password));
    return _app->authCubit().isAuthenticated();
}

QQuickItem *UiApp::item(const QString &name) const {
    return qobject_cast<QQuickItem *>(find(_view->contentItem(), name, true));
}

QObject *UiApp::object(const QString &name) const {
    return find(_view->contentItem(), name, false);
}

QVariant UiApp::property(const QString &name, const char *prop) const {
    QObject *o = object(name);
    return o ? o->property(prop) : QVariant();
}

bool UiApp::pageStackIdle() const {
    auto *branch =
        qobject_cast<QQuickItem *>(object(QStringLiteral("branch%1").arg(router().currentBranch())));
    auto *stack = branch ? branch->property("item").value<QQuickItem *>() : nullptr;
    // A branch or stack that is not there counts as idle.
    return !(stack && stack->property("busy").toBool());
}

QQuickItem *UiApp::topPage() const {
    auto *windowStack = item(QStringLiteral("windowStack"));
    if (!windowStack)
        return nullptr;
    auto *top = windowStack->property("currentItem").value<QQuickItem *>();
    // This window page is the one that holds the branches, so the page a user sees is the current
    // one in the shown branch's own stack.
    if (top && top->objectName() == QLatin1String("eulaCheckWrapper")) {
        auto *branch = item(QStringLiteral("branch%1").arg(router().currentBranch()));
        auto *stack = branch ? branch->property("item").value<QQuickItem *>() : nullptr;
        top = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
    }
    return top;
}

QString UiApp::topLocation() const {
    QQuickItem *top = topPage();
    return top ? top->property("location").toString() : QString();
}

QStringList UiApp::truncatedTexts(QQuickItem *from) {
    QStringList out;
    if (!from || !from->isVisible())
        return out;
    if (from->inherits("QQuickText") && from->property("truncated").toBool())
        out.append(from->property("text").toString());
    for (QQuickItem *child : from->childItems())
        out += truncatedTexts(child);
    return out;
}

void UiApp::settle(QQuickItem *target) const {
    // A place no item has, so the first round cannot count as still. An item at rest takes four
    // rounds: the first records its place and three more find it unchanged. After 100 rounds the
    // wait ends without a failure.
    QPointF last(-1e9, -1e9);
    int still = 0;
    for (int i = 0; target && i < 100 && still < 3; ++i) {
        waitFrames(1);
        const QPointF now = target->mapToScene(QPointF(0, 0));
        still = now == last ? still + 1 : 0;
        last = now;
        QTest::qWait(30);
    }
}

void UiApp::reveal(QQuickItem *target) const {
    settle(target);
    for (QQuickItem *p = target ? target->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        const QRectF box = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
        const qreal top = p->property("contentY").toReal();
        const qreal height = p->height();
        // Already wholly inside the nearest flickable, so nothing moves; flickables further out
        // are not looked at.
        if (box.top() >= top && box.bottom() <= top + height)
            return;
        const qreal maxY = qMax<qreal>(0, p->property("contentHeight").toReal() - height);
        // In a view 600 high at contentY 0, an item from 700 to 740 gives 740 - 600 + 16 = 156 and
        // then ends 16 above the lower edge. An item above the view gets the same margin at the
        // top.
        const qreal wanted = box.bottom() > top + height ? box.bottom() - height + 16 : box.top() - 16;
        p->setProperty("contentY", qBound<qreal>(0, wanted, maxY));
        settle(target);
        return;
    }
}

void UiApp::click(QQuickItem *target) const {
    // On null this returns from click() alone; the calling test is marked failed but runs on.
    QVERIFY(target);
    reveal(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(_view.get(), Qt::LeftButton, {}, centre.toPoint());
}

void UiApp::type(const QString &text) const {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, _view.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void UiApp::key(Qt::Key k) const {
    QTest::keyClick(_view.get(), k);
}

void UiApp::waitFrames(int count) const {
    const int target = framesDrawn() + count;
    for (int i = 0; i < 200 && framesDrawn() < target; ++i) {
        // A still scene draws nothing by itself, so each round asks for a frame. 200 rounds of 10
        // ms bound the wait at about two seconds.
        _view->update();
        QTest::qWait(10);
    }
}

void UiApp::screenshot(const QString &name) const {
    QTest::qWait(400);
    waitFrames();
    const QString dir = QStringLiteral(ORVELLE_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QImage image = _view->grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

QQuickItem *UiApp::itemIn(QQuickItem *from, const QString &name) {
    return qobject_cast<QQuickItem *>(find(from, name, true));
}

QObject *UiApp::find(QQuickItem *from, const QString &name, bool visibleOnly) {
    if (!from)
        return nullptr;
    if (from->objectName() == name && (!visibleOnly || from->isVisible()))
        return from;
    // Popups are objects beside the items that declare them.
    for (QObject *child : from->children()) {
        if (!qobject_cast<QQuickItem *>(child) && child->objectName() == name && !visibleOnly)
            return child;
    }
    for (QQuickItem *child : from->childItems()) {
        // An item under a hidden parent is itself not visible, so skipping the whole branch loses
        // no match.
        if (visibleOnly && !child->isVisible())
            continue;
        if (QObject *found = find(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

} // namespace orvelle::test
