#include "host/main_window.h"

#include "platform/preferences/preferences_store.h"

#include <QCoroTask>

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <algorithm>

namespace orvelle::host {

namespace {

const QString geometryKey = QStringLiteral("window_geometry");

// "x,y,width,height"; an empty rectangle for anything else.
QRect parseGeometry(const QString &text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return {};
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return {values[0], values[1], values[2], values[3]};
}

QCoro::Task<void> storeGeometry(platform::PreferencesStore &store, QString value) {
    try {
        co_await store.setString(geometryKey, value);
    } catch (const std::exception &e) {
        qWarning("The window's place could not be saved: %s", e.what());
    }
}

// The application's mark, drawn at the sizes window managers and task switchers ask for, so none
// has to scale a large picture down itself.
QIcon applicationIcon() {
    const QImage mark(QStringLiteral(":/Orvelle/assets/logo.png"));
    QIcon icon;
    if (mark.isNull())
        return icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(
            QPixmap::fromImage(mark.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return icon;
}

} // namespace

MainWindow::MainWindow() {
    setTitle(QStringLiteral("Orvelle"));
    // Decoding and scaling the mark takes 10-20 ms: done once the empty window is on screen, while
    // start-up waits for the keyring, rather than before the first frame.
    connect(
        this, &QQuickWindow::frameSwapped, this, [this] { setIcon(applicationIcon()); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    setResizeMode(QQuickView::SizeRootObjectToView);
    // The first window fits the screen's free area (a 1366 × 768 laptop, a panel, a scale of 2),
    // so that the tab bar at its foot is never off the screen.
    const QSize available = screen() ? screen()->availableGeometry().size() : QSize(1120, 780);
    setMinimumSize(QSize(720, 560).boundedTo(available));
    resize(QSize(1120, 780).boundedTo(available));
    // Dark from the first frame, before the interface has loaded.
    setColor(QColor(0x12, 0x12, 0x14));
}

void MainWindow::rememberGeometryIn(platform::PreferencesStore &store) {
    _store = &store;
    const QRect stored = parseGeometry(store.getString(geometryKey).value_or(QString()));
    if (stored.isValid()) {
        // The screen it was on, or the first one when that screen is gone; never larger than its
        // free area, and moved wholly onto it.
        QScreen *target = QGuiApplication::screenAt(stored.center());
        if (!target)
            target = screen();
        QRect place = stored;
        if (target) {
            const QRect area = target->availableGeometry();
            place.setSize(stored.size().expandedTo(minimumSize()).boundedTo(area.size()));
            place.moveLeft(std::clamp(place.left(), area.left(), area.right() + 1 - place.width()));
            place.moveTop(std::clamp(place.top(), area.top(), area.bottom() + 1 - place.height()));
        }
        setGeometry(place);
    }
    // A drag or a resize sends many changes: the last one is written, half a second later.
    _geometrySave.setSingleShot(true);
    _geometrySave.setInterval(500);
    connect(&_geometrySave, &QTimer::timeout, this, &MainWindow::saveGeometry);
    for (const auto signal :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(this, signal, &_geometrySave, qOverload<>(&QTimer::start));
    // A change within the last half second before quitting is written too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (_geometrySave.isActive()) {
            _geometrySave.stop();
            saveGeometry();
        }
    });
}

void MainWindow::saveGeometry() {
    if (!_store || !isVisible() ||
        windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect place = geometry();
    const QString value =
        QStringLiteral("%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
    if (_store->getString(geometryKey) == value)
        return;
    storeGeometry(*_store, value);
}

void MainWindow::bringForward() {
    show();
    raise();
    requestActivate();
}

} // namespace orvelle::host
