#pragma once

#include <QQuickView>

namespace orvelle::host {

// The one application window. Content is installed without moving or resizing it.
class MainWindow : public QQuickView {
    Q_OBJECT

public:
    MainWindow();
};

} // namespace orvelle::host
