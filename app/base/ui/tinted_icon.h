#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>

namespace voxaly {

/// Monochrome icons drawn in one colour by the image loader itself: a plain Image, shared
/// through the pixmap cache, instead of a colour-overlay effect and its offscreen pass for
/// every icon on screen. Icons kept in their own colours take the same loader: Qt Quick's own
/// reading of a local file first loads every image format plugin installed, and the window's
/// first frame would wait for that.
class TintedIcon : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static inline const QString ProviderId = QStringLiteral("tinted");

    /// Also gives @p engine the image provider the addresses below name.
    static TintedIcon *create(QQmlEngine *engine, QJSEngine *);

    /// @brief The address of the local image @p source ("qrc:/…", "file:…" or a resource path)
    /// drawn in @p color.
    Q_INVOKABLE static QUrl url(const QString &source, const QColor &color);
    /// @brief The address of the local image @p source drawn in its own colours.
    Q_INVOKABLE static QUrl plainUrl(const QString &source);

    /// The image an address of url() names, fitted into @p requestedSize (when valid) with
    /// its aspect ratio kept; a null image when the source cannot be read.
    static QImage render(const QString &id, const QSize &requestedSize);

private:
    TintedIcon() = default;
};

class TintedIconProvider : public QQuickImageProvider
{
public:
    TintedIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace voxaly
