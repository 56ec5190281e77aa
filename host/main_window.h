#pragma once

#include <QQuickView>

namespace orvelle::host {

// The one application window. Content is installed without moving or resizing it.
class MainWindow : public QQuickView {
    Q_OBJECT

public:
    MainWindow();

    // Shows the window and asks for it to be raised and focused: for the desktop's media controls
    // and for a second start of the program.
    void bringForward();
};

} // namespace orvelle::host
