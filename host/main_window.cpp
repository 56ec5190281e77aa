#include "host/main_window.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace orvelle::host {

namespace {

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

void MainWindow::bringForward() {
    show();
    raise();
    requestActivate();
}

} // namespace orvelle::host
