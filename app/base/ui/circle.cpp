#include "circle.h"

#include "logging.h"
#include "navigator.h"

using namespace Qt::StringLiterals;

namespace voxaly {

Circle &Circle::instance()
{
    static Circle *circle = new Circle;
    return *circle;
}

Circle *Circle::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void Circle::show()
{
    if (m_showing)
        return;
    // The overlay belongs to the root navigator: without a screen there is nothing to cover.
    if (Navigator::instance().depth() == 0) {
        qCDebug(lcHttp).noquote() << u"⚠️ No overlay found in navigatorKey"_s;
        return;
    }
    m_showing = true;
    Q_EMIT showingChanged();
}

void Circle::hide()
{
    if (!m_showing)
        return;
    m_showing = false;
    Q_EMIT showingChanged();
}

} // namespace voxaly
