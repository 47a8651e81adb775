/*
 * Decides from the environment and the usable device nodes whether software rendering is called
 * for, and reports whether Qt Quick is set to it.
 */
#include "render_backend.h"

#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace voxaly {

bool RenderBackend::prefersSoftware(const QProcessEnvironment &environment, const QStringList &renderNodes)
{
    if (environment.contains(u"QT_QUICK_BACKEND"_s) || environment.contains(u"QSG_RHI_BACKEND"_s))
        return false;
    const QString softwareGl = environment.value(u"LIBGL_ALWAYS_SOFTWARE"_s);
    // Unset, empty, "0" and "FALSE" fall through to the node check; "1" gives true even when nodes
    // exist.
    if (!softwareGl.isEmpty() && softwareGl != u"0"_s &&
        softwareGl.compare(u"false"_s, Qt::CaseInsensitive) != 0)
        return true;
    return renderNodes.isEmpty();
}

bool RenderBackend::software()
{
    return QQuickWindow::sceneGraphBackend() == u"software"_s ||
           QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

} // namespace voxaly
