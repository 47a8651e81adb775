/*
 * Hands FacilityHolder the factory that makes a FreedesktopNotifications backend, and holds the
 * one explicit instantiation that the header's extern template declaration relies on.
 */
#include "notification_facility.h"

#include "freedesktop_notifications.h"

namespace voxaly {

template class FacilityHolder<NotificationFacility>;

NotificationFacility &NotificationFacility::instance()
{
    return FacilityHolder<NotificationFacility>::get([]() -> std::unique_ptr<NotificationFacility> {
        return std::make_unique<FreedesktopNotifications>();
    });
}

void NotificationFacility::install(std::unique_ptr<NotificationFacility> facility)
{
    FacilityHolder<NotificationFacility>::install(std::move(facility));
}

} // namespace voxaly
