#pragma once

#include <QHash>
#include <QObject>

#include "notification_facility.h"

namespace voxaly {

/// Notifications through org.freedesktop.Notifications on the session bus. The server numbers
/// notifications itself, so each of our ids is mapped to the server's number of the
/// notification it last showed for that id, which a later one with the same id replaces.
class FreedesktopNotifications : public QObject, public NotificationFacility
{
    Q_OBJECT
public:
    FreedesktopNotifications();

    QCoro::Task<> initialize(NotificationSettings settings) override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> show(qint64 id, QString title, QString body) override;

    /// The server's number of the notification shown last for @p id, or 0.
    uint serverId(qint64 id) const { return m_serverIds.value(id, 0); }

private Q_SLOTS:
    void onNotificationClosed(uint serverId, uint reason);

private:
    NotificationSettings m_settings;
    QHash<qint64, uint> m_serverIds;
    bool m_subscribed = false;
};

} // namespace voxaly
