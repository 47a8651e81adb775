#include "platform/notification_facility.h"

#include "platform/linux/freedesktop_notifications.h"

namespace voxaly {

namespace {
std::unique_ptr<NotificationFacility> &slot()
{
    static std::unique_ptr<NotificationFacility> facility;
    return facility;
}
} // namespace

NotificationFacility &NotificationFacility::instance()
{
    if (!slot())
        slot() = std::make_unique<FreedesktopNotifications>();
    return *slot();
}

void NotificationFacility::install(std::unique_ptr<NotificationFacility> facility)
{
    slot() = std::move(facility);
}

} // namespace voxaly
