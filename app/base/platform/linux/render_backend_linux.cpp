#include "render_backend.h"

#include <QDir>
#include <QQuickWindow>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
/// The DRM render nodes this user may open: what Mesa needs to draw on a graphics device.
QStringList usableRenderNodes()
{
    QStringList usable;
    const QDir dri(u"/dev/dri"_s);
    for (const QString &node : dri.entryList({u"renderD*"_s}, QDir::System)) {
        const QByteArray path = QFile::encodeName(dri.filePath(node));
        if (::access(path.constData(), R_OK | W_OK) == 0)
            usable.append(node);
    }
    return usable;
}
} // namespace

void RenderBackend::choose()
{
    if (prefersSoftware(QProcessEnvironment::systemEnvironment(), usableRenderNodes()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace voxaly
