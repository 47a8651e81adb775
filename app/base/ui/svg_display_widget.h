#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace voxaly {

/// What SvgDisplayWidget needs from C++: telling SVG markup from emoji and turning markup into
/// an address the image loader reads.
class SvgDisplay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SvgDisplay &instance();
    static SvgDisplay *create(QQmlEngine *, QJSEngine *);

    /// @brief Whether @p text is one SVG element from start to end, letter case ignored.
    Q_INVOKABLE static bool isSvgMarkup(const QString &text);
    /// @brief @p markup as a data address for an Image.
    Q_INVOKABLE static QUrl dataUrl(const QString &markup);
    /// @brief Writes a rendering failure to the debug log.
    Q_INVOKABLE static void logError(const QString &error);

private:
    SvgDisplay() = default;
};

} // namespace voxaly
