#include "home_section.h"

#include <QMetaObject>
#include <QPointer>

namespace voxaly {

HomeSection &HomeSection::instance()
{
    static HomeSection *section = new HomeSection;
    return *section;
}

HomeSection *HomeSection::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void HomeSection::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (m_selectedIndex == index)
                return;
            m_selectedIndex = index;
            Q_EMIT selectedIndexChanged();
        },
        Qt::QueuedConnection);
}

void HomeSection::resetForTest(int index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

} // namespace voxaly
