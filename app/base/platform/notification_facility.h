#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

#include "facility_holder.h"

namespace voxaly {

/// How notifications are asked for and presented.
struct NotificationSettings
{
    bool requestAlert = true;
    bool requestSound = true;
    bool requestBadge = true;
    bool provisional = false;
    bool critical = false;
    bool presentAlert = true;
    bool presentSound = true;
    bool presentBadge = true;
    bool presentBanner = true;
    bool presentList = true;
};

/// The operating system's local notifications.
class NotificationFacility
{
public:
    virtual ~NotificationFacility() = default;

    /// The installed backend; the platform's own one is created on first use.
    static NotificationFacility &instance();
    /// Replaces the backend; for other platforms and tests.
    static void install(std::unique_ptr<NotificationFacility> facility);

    virtual QCoro::Task<> initialize(NotificationSettings settings) = 0;
    /// Whether notifications with alert, sound and badge will be shown.
    virtual QCoro::Task<bool> requestPermission() = 0;
    /// Posts a notification. A later one with an id in use takes the place of the earlier.
    /// Throws std::runtime_error when the id is outside the signed 32-bit range or the
    /// system refuses the notification.
    virtual QCoro::Task<> show(qint64 id, QString title, QString body) = 0;
};

extern template class FacilityHolder<NotificationFacility>;

} // namespace voxaly
