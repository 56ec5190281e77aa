#pragma once

#include <QString>

namespace orvelle::platform {

// The OpenGL renderer's name as the driver gives it ("llvmpipe (LLVM 15.0.6, 256 bits)"), read
// from a small offscreen context; empty where the platform offers no OpenGL.
[[nodiscard]] QString openGlRendererName();

// Whether a renderer of that name rasterizes on the CPU (Mesa's llvmpipe and softpipe, and the
// software rasterizers of other drivers).
[[nodiscard]] bool isSoftwareRenderer(const QString &rendererName);

} // namespace orvelle::platform
