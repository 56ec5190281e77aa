#pragma once

// Starts the real application in a real window (offscreen platform) with real services in a
// temporary folder, and drives it the way a person would: clicks, keys, screenshots.
#include "app/main.h"
#include "app/navigation/router.h"
#include "app/service/preferences/settings_repository.h"
#include "platform/preferences/preferences_store.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace orvelle::test {

class UiApp {
public:
    // `folder` holds the settings file and the support directory; a second UiApp on the same
    // folder is a restart.
    explicit UiApp(const QString &folder)
        : _folder(folder) {
        if (QQuickStyle::name() != QLatin1String("Material"))
            QQuickStyle::setStyle(QStringLiteral("Material"));
        _registry =
            hostServices(folder + QStringLiteral("/support"), folder + QStringLiteral("/settings.json"));
        _store = _registry.get<platform::PreferencesStore>();
    }

    ~UiApp() { stop(); }

    [[nodiscard]] platform::PreferencesStore &store() const { return *_store; }
    // What start-up takes its services from; a test swaps one before start().
    [[nodiscard]] platform::ServiceRegistry &services() { return _registry; }

    // Start-up and the interface in a window of a desktop size.
    bool start(QSize size = QSize(1120, 780)) {
        _app = QCoro::waitFor(Application::create(_registry));
        _view = std::make_unique<QQuickView>();
        _view->setResizeMode(QQuickView::SizeRootObjectToView);
        _view->setColor(QColor(0x12, 0x12, 0x12));
        _view->resize(size);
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

    void stop() {
        _view.reset();
        _frames.reset();
        _app.reset();
        // Requests still waiting end as cancelled on the loop's next turn; give it that turn, as
        // the program's own loop would, so their frames are freed before the test case ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] Application &app() const { return *_app; }
    [[nodiscard]] Router &router() const { return _app->router(); }
    [[nodiscard]] QQuickView &view() const { return *_view; }
    [[nodiscard]] int framesDrawn() const { return int(_frames->count()); }

    // The visible item of that name anywhere in the window, dialogs included; null if none.
    [[nodiscard]] QQuickItem *item(const QString &name) const {
        return qobject_cast<QQuickItem *>(find(_view->contentItem(), name, true));
    }
    // Any object of that name (a dialog, a hidden item).
    [[nodiscard]] QObject *object(const QString &name) const {
        return find(_view->contentItem(), name, false);
    }

    [[nodiscard]] QVariant property(const QString &name, const char *prop) const {
        QObject *o = object(name);
        return o ? o->property(prop) : QVariant();
    }

    // The texts under `from` that are elided or cut off: none should be at a sensible size.
    [[nodiscard]] static QStringList truncatedTexts(QQuickItem *from) {
        QStringList out;
        if (!from || !from->isVisible())
            return out;
        if (from->inherits("QQuickText") && from->property("truncated").toBool())
            out.append(from->property("text").toString());
        for (QQuickItem *child : from->childItems())
            out += truncatedTexts(child);
        return out;
    }

    // Waits until the item has stayed in place for a few frames (layouts, page transitions).
    void settle(QQuickItem *target) const {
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

    // Scrolls the nearest scrolling ancestor so that the item is inside the window, as a person
    // would before clicking it.
    void reveal(QQuickItem *target) const {
        settle(target);
        for (QQuickItem *p = target ? target->parentItem() : nullptr; p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto *content = p->property("contentItem").value<QQuickItem *>();
            const QRectF box =
                target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
            const qreal top = p->property("contentY").toReal();
            const qreal height = p->height();
            if (box.top() >= top && box.bottom() <= top + height)
                return;
            const qreal maxY = qMax<qreal>(0, p->property("contentHeight").toReal() - height);
            const qreal wanted = box.bottom() > top + height ? box.bottom() - height + 16 : box.top() - 16;
            p->setProperty("contentY", qBound<qreal>(0, wanted, maxY));
            settle(target);
            return;
        }
    }

    void click(QQuickItem *target) const {
        QVERIFY(target);
        reveal(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void click(const QString &name) const { click(item(name)); }

    void type(const QString &text) const {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, _view.get(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void key(Qt::Key k) const { QTest::keyClick(_view.get(), k); }

    // Waits until the window has drawn `count` more frames.
    void waitFrames(int count = 2) const {
        const int target = framesDrawn() + count;
        for (int i = 0; i < 200 && framesDrawn() < target; ++i) {
            _view->update();
            QTest::qWait(10);
        }
    }

    // Lets animations end and draws, then saves the window as ORVELLE_BINARY_DIR/screenshots/<name>.
    void screenshot(const QString &name) const {
        QTest::qWait(400);
        waitFrames();
        const QString dir = QStringLiteral(ORVELLE_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        const QImage image = _view->grabWindow();
        QVERIFY2(!image.isNull(), "the window could not be grabbed");
        QVERIFY(image.save(dir + QLatin1Char('/') + name));
    }

    // The visible item of that name inside `from`.
    [[nodiscard]] static QQuickItem *itemIn(QQuickItem *from, const QString &name) {
        return qobject_cast<QQuickItem *>(find(from, name, true));
    }

private:
    static QObject *find(QQuickItem *from, const QString &name, bool visibleOnly) {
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
            if (visibleOnly && !child->isVisible())
                continue;
            if (QObject *found = find(child, name, visibleOnly))
                return found;
        }
        return nullptr;
    }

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
