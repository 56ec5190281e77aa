/*
 * Decides by the user's variables, then the machine's facts, then the name OpenGL reports,
 * stopping at the first that settles it.
 */
#include "app/drawing/renderer_choice.h"

#include "platform/graphics/software_opengl.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace orvelle {

QString chooseSceneGraphRenderer() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return {};
    if (platform::onlySoftwareOpenGl(platform::currentGraphicsFacts())) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return {};
    }
    const QString renderer = platform::openGlRendererName();
    if (platform::isSoftwareRenderer(renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Returned in both cases, so a name here does not mean OpenGL was kept.
    return renderer;
}

} // namespace orvelle
