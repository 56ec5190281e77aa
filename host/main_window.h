#pragma once

#include <QQuickView>
#include <QTimer>

namespace orvelle::platform {
class PreferencesStore;
}

namespace orvelle::host {

// The one application window. Content is installed without moving or resizing it.
class MainWindow : public QQuickView {
    Q_OBJECT

public:
    MainWindow();

    // Shows the window and asks for it to be raised and focused: for the desktop's media controls
    // and for a second start of the program.
    void bringForward();

    // Puts the window where it was at the last run (the "window_geometry" setting), brought onto
    // the screen's free area, and keeps that setting up to date as it is moved and resized.
    void rememberGeometryIn(platform::PreferencesStore &store);

private:
    void saveGeometry();

    platform::PreferencesStore *_store = nullptr;
    QTimer _geometrySave;
};

} // namespace orvelle::host
