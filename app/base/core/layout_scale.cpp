/*
 * Turns the width and height it is given into two independent scale factors and signals only when
 * a value changed: 800 × 600 picks the 1280 and 560 designs, so sx is 0.625 and sy about 1.07.
 */
#include "layout_scale.h"

namespace voxaly {

LayoutScale &LayoutScale::instance()
{
    static LayoutScale *scale = new LayoutScale;
    return *scale;
}

LayoutScale *LayoutScale::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void LayoutScale::setAvailableSize(double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    const double dw = designWidthFor(width);
    const double dh = designHeightFor(height);
    const double sx = width / dw;
    const double sy = height / dh;
    if (sx == m_sx && sy == m_sy && dw == m_designWidth && dh == m_designHeight)
        return;
    m_sx = sx;
    m_sy = sy;
    m_designWidth = dw;
    m_designHeight = dh;
    Q_EMIT changed();
}

} // namespace voxaly
