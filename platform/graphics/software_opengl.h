#pragma once

#include <QString>

#include <optional>

namespace orvelle::platform {

// The OpenGL renderer's name as the driver gives it ("llvmpipe (LLVM 15.0.6, 256 bits)"), read
// from a small offscreen context; empty where the platform offers no OpenGL.
[[nodiscard]] QString openGlRendererName();

// Whether a renderer of that name rasterizes on the CPU (Mesa's llvmpipe and softpipe, and the
// software rasterizers of other drivers).
[[nodiscard]] bool isSoftwareRenderer(const QString &rendererName);

// What tells, before any graphics driver is loaded, whether OpenGL here can only rasterize on the
// CPU. Reading the renderer's name loads the driver (with llvmpipe, LLVM: some 50 MiB resident and
// tens of milliseconds), which a program that then draws without OpenGL keeps for nothing.
struct GraphicsFacts {
    QString alwaysSoftware;      // Mesa's LIBGL_ALWAYS_SOFTWARE
    bool alwaysIndirect = false; // Mesa's LIBGL_ALWAYS_INDIRECT is set: the X server renders
    bool gpuDevices = true;      // a device node of a graphics card (/dev/dri, /dev/nvidia*) exists
    // Whether the X server offers direct rendering (DRI3, DRI2, or the NVIDIA driver's own GLX);
    // nullopt when the display is not X or could not be asked.
    std::optional<bool> displayOffersDirectRendering;
};

// These facts of this process: its environment, /dev, and the X server of the application's
// display when it is on X. Call after the application object exists.
[[nodiscard]] GraphicsFacts currentGraphicsFacts();

// Whether the facts alone show that OpenGL could only be a software rasterizer. False means "not
// known", and the renderer's name has to be read.
[[nodiscard]] bool onlySoftwareOpenGl(const GraphicsFacts &facts);

} // namespace orvelle::platform
