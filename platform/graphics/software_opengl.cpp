/*
 * Finds out in two ways whether OpenGL would be drawn by the CPU. currentGraphicsFacts() gathers
 * hints from the environment, /dev and the X server without creating a context, and
 * onlySoftwareOpenGl() judges them. For what they leave open, openGlRendererName() creates a real
 * context to read the name, and isSoftwareRenderer() looks for known software rasterizers in it.
 */
#include "platform/graphics/software_opengl.h"

#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace orvelle::platform {

QString openGlRendererName() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is current, since the string belongs to the OpenGL implementation.
    QString result = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return result;
}

bool isSoftwareRenderer(const QString &rendererName) {
    static const char *const software[] = {"llvmpipe", "softpipe", "software rasterizer", "swrast"};
    for (const char *one : software)
        if (rendererName.contains(QLatin1String(one), Qt::CaseInsensitive))
            return true;
    return false;
}

namespace {

bool anyGpuDevice() {
    // QDir::System is needed for device nodes to be listed. A missing folder counts as empty.
    if (!QDir(QStringLiteral("/dev/dri")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        return true;
    return !QDir(QStringLiteral("/dev"))
                .entryList({QStringLiteral("nvidia*")},
                           QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                .isEmpty();
}

// Asks the X server for its extensions without touching GLX, which would load the driver. Mesa
// renders directly through DRI3 or DRI2 only; without them it falls back to its software
// rasterizer. NVIDIA's own driver speaks NV-GLX instead.
std::optional<bool> xServerOffersDirectRendering() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const char *const extensions[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[std::size(extensions)];
    // All three queries go out before the first reply is read, so they cost one round trip.
    for (std::size_t i = 0; i < std::size(extensions); ++i)
        cookies[i] = xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(extensions[i])),
                                         extensions[i]);
    std::optional<bool> offered = false;
    // One lost reply makes the answer nullopt for good: with DRI3 present and the DRI2 reply
    // missing, a later NV-GLX hit changes nothing. The loop runs on after a hit so that each reply
    // is fetched and freed.
    for (const auto &cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
        if (!reply)
            offered = std::nullopt;
        else if (reply->present && offered.has_value())
            offered = true;
        std::free(reply);
    }
    return offered;
}

} // namespace

GraphicsFacts currentGraphicsFacts() {
    GraphicsFacts facts;
    // An unset variable gives an empty string, which matches none of the values
    // onlySoftwareOpenGl() accepts.
    facts.alwaysSoftware = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE");
    facts.alwaysIndirect = qEnvironmentVariableIsSet("LIBGL_ALWAYS_INDIRECT");
    facts.gpuDevices = anyGpuDevice();
    facts.displayOffersDirectRendering = xServerOffersDirectRendering();
    return facts;
}

bool onlySoftwareOpenGl(const GraphicsFacts &facts) {
    // The values Mesa reads as true.
    for (const char *yes : {"1", "true", "yes", "y"})
        if (facts.alwaysSoftware.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    // Rendering on the X server's side may use that machine's card.
    if (facts.alwaysIndirect)
        return false;
    if (!facts.gpuDevices)
        return true;
    // Comparing nullopt with false gives false, so a display that could not be asked yields "not
    // known" and not "software".
    return facts.displayOffersDirectRendering == false;
}

} // namespace orvelle::platform
