#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QQmlEngine>
#include <QStringList>

namespace voxaly {

/// How Qt Quick draws this process's windows. Where OpenGL would only be emulated on the
/// processor (no graphics device, or software GL asked for), Qt Quick's own software renderer
/// draws the same screens sooner and with less memory; effects that need shaders then take
/// their plain forms.
class RenderBackend : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Whether windows are drawn by the software renderer (no shader effects).
    Q_PROPERTY(bool software READ software CONSTANT)
public:
    static RenderBackend *create(QQmlEngine *, QJSEngine *) { return new RenderBackend; }

    /// Applies the choice; call before the first window exists.
    static void choose();
    /// Whether @p environment and the device nodes @p renderNodes (those this user may open)
    /// call for the software renderer. A backend named in the environment always wins.
    static bool prefersSoftware(const QProcessEnvironment &environment, const QStringList &renderNodes);

    static bool software();

private:
    RenderBackend() = default;
};

} // namespace voxaly
