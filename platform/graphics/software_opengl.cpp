#include "platform/graphics/software_opengl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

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

} // namespace orvelle::platform
