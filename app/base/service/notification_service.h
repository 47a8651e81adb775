#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace voxaly {

/// The system notifications through which background work (recording, transcription,
/// shortcuts, tray) reports progress and errors.
class NotificationService
{
public:
    /// Sets the notification facility up and asks for permission to notify.
    static QCoro::Task<> initialize();
    /// True when notifications will be shown; otherwise explains how to allow them.
    static QCoro::Task<bool> requestNotificationPermission();
    /// Posts a notification. Without @p id it is the current time in whole seconds, so two
    /// posted within one second share an id. A failure of the facility (an id outside the
    /// signed 32-bit range included) reaches the caller as std::runtime_error.
    static QCoro::Task<> showNotification(QString title, QString body,
                                          std::optional<qint64> id = std::nullopt);
    /// Posts like showNotification, but one that cannot be posted (no notification server) is
    /// only logged: what it reports has happened, or goes on, either way.
    static QCoro::Task<> inform(QString title, QString body, std::optional<qint64> id = std::nullopt);
    /// Opens the desktop's notification settings where it has a program for them; otherwise a
    /// notice tells the user where to allow notifications.
    static QCoro::Task<> openNotificationSettings();
};

} // namespace voxaly
