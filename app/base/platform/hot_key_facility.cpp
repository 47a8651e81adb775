#include "hot_key_facility.h"

#include <QGuiApplication>

#include "portal_global_shortcuts.h"
#include "x11_hot_keys.h"

namespace voxaly {

template class FacilityHolder<HotKeyFacility>;

HotKeyFacility &HotKeyFacility::instance()
{
    return FacilityHolder<HotKeyFacility>::get([]() -> std::unique_ptr<HotKeyFacility> {
        // Only X11 lets a client grab keys for itself; elsewhere (Wayland) the desktop hands
        // them out through its portal.
        if (QGuiApplication::platformName() == u"xcb")
            return std::make_unique<X11HotKeys>();
        return std::make_unique<PortalGlobalShortcuts>();
    });
}

void HotKeyFacility::install(std::unique_ptr<HotKeyFacility> facility)
{
    FacilityHolder<HotKeyFacility>::install(std::move(facility));
}

HotKeyTriggers &HotKeyTriggers::instance()
{
    static HotKeyTriggers triggers;
    return triggers;
}

void HotKeyTriggers::set(const QHash<QString, QString> &triggers)
{
    if (triggers == m_triggers)
        return;
    m_triggers = triggers;
    Q_EMIT changed();
}

QCoro::Task<> HotKeyFacility::keysReleased(std::chrono::milliseconds)
{
    co_return;
}

} // namespace voxaly
