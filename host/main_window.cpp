#include "host/main_window.h"

#include <QColor>

namespace orvelle::host {

MainWindow::MainWindow()
{
    setTitle(QStringLiteral("Orvelle"));
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(QSize(720, 560));
    resize(1120, 780);
    // Dark from the first frame, before the interface has loaded.
    setColor(QColor(0x12, 0x12, 0x14));
}

} // namespace orvelle::host
