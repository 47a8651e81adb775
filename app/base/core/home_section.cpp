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
    // Measured against what is still to come: a switch back before the queued one lands must
    // not be dropped as no change.
    if (index == m_requestedIndex)
        return;
    m_requestedIndex = index;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_selectedIndex == m_requestedIndex)
                return;
            m_selectedIndex = m_requestedIndex;
            Q_EMIT selectedIndexChanged();
        },
        Qt::QueuedConnection);
}

void HomeSection::resetForTest(int index)
{
    m_requestedIndex = index;
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

} // namespace voxaly
