#pragma once

#include <QString>

namespace orvelle {

// Chooses Qt Quick's software scene graph where OpenGL itself is a software rasterizer: that
// renderer repaints only what changed, while OpenGL on the CPU redraws the whole window each
// frame. Where a GPU exists OpenGL stays, and QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user
// win. Where the machine shows without a driver that OpenGL could only be a software rasterizer
// (no graphics card, or an X server without direct rendering, as Xvfb), the driver is not loaded
// to ask. Call after the application object and before the first window. Returns the OpenGL
// renderer's name when it was read (empty when the user chose, it was not needed, or no OpenGL
// exists).
QString chooseSceneGraphRenderer();

} // namespace orvelle
