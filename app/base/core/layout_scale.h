#pragma once

#include <QObject>
#include <QQmlEngine>

namespace voxaly {

/// Design units to pixels: a 400 × 560 design for small windows and 1280 × 800 for large ones,
/// chosen per axis from the space the root view has.
class LayoutScale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Pixels per design unit along the width; text sizes use it too.
    Q_PROPERTY(double sx READ sx NOTIFY changed)
    /// @brief Pixels per design unit along the height.
    Q_PROPERTY(double sy READ sy NOTIFY changed)
    Q_PROPERTY(double designWidth READ designWidth NOTIFY changed)
    Q_PROPERTY(double designHeight READ designHeight NOTIFY changed)
public:
    static LayoutScale &instance();
    static LayoutScale *create(QQmlEngine *, QJSEngine *);

    /// @brief Called by the root view with the space it has.
    Q_INVOKABLE void setAvailableSize(double width, double height);

    static double designWidthFor(double width) { return width >= 600 ? 1280 : 400; }
    static double designHeightFor(double height) { return height >= 800 ? 800 : 560; }

    double sx() const { return m_sx; }
    double sy() const { return m_sy; }
    double designWidth() const { return m_designWidth; }
    double designHeight() const { return m_designHeight; }

Q_SIGNALS:
    void changed();

private:
    LayoutScale() = default;
    double m_sx = 1;
    double m_sy = 1;
    double m_designWidth = 400;
    double m_designHeight = 560;
};

} // namespace voxaly
