/*
 * Asks for leave to notify, posts notifications and opens the desktop's notification settings,
 * through static coroutines that share no state here. Setup initializes the facility first and
 * then asks for permission; a refusal becomes a question raised through ServiceEvents. Posting has
 * two paths: showNotification lets a failure reach its caller, while inform wraps it and ends the
 * failure in the log.
 */
#include "notification_service.h"

#include <QDateTime>

#include "logging.h"
#include "notification_facility.h"
#include "platform_wording.h"
#include "process_runner.h"
#include "service_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

QCoro::Task<> NotificationService::initialize()
{
    NotificationSettings settings;
    co_await NotificationFacility::instance().initialize(settings);
    co_await requestNotificationPermission();
}

QCoro::Task<bool> NotificationService::requestNotificationPermission()
{
    // Stays false when the facility throws, so a failed check leads to the same question as a
    // refusal.
    bool granted = false;
    try {
        granted = co_await NotificationFacility::instance().requestPermission();
    } catch (const std::exception &e) {
        qCWarning(lcPlatform) << "Notification permission check failed:" << e.what();
    }
    if (granted)
        co_return true;

    auto question = ServiceEvents::instance().askToOpenSettings(ServiceEvents::SettingsPage::Notifications);
    // Only the end of the question is awaited; a permission granted meanwhile shows at the next
    // call.
    co_await question;
    co_return false;
}

QCoro::Task<> NotificationService::showNotification(QString title, QString body, std::optional<qint64> id)
{
    // Only a missing id falls back to the clock; an explicit 0 is kept.
    const qint64 shownId = id.value_or(QDateTime::currentSecsSinceEpoch());
    co_await NotificationFacility::instance().show(shownId, std::move(title), std::move(body));
}

QCoro::Task<> NotificationService::inform(QString title, QString body, std::optional<qint64> id)
{
    try {
        // The title is copied, not moved, because the catch block still needs it for the log.
        auto shown = showNotification(title, std::move(body), id);
        co_await shown;
    } catch (const std::exception &e) {
        qCWarning(lcPlatform).noquote()
            << u"Could not post the notification “"_s + title + u"”:"_s << e.what();
    }
}

QCoro::Task<> NotificationService::openNotificationSettings()
{
    const std::vector<ProcessRunner::Candidate> programs{
        {u"gnome-control-center"_s, {u"notifications"_s}},
        {u"systemsettings"_s, {u"kcm_notifications"_s}},
        {u"xfce4-notifyd-config"_s, {}},
    };
    // Without a settings program the user still has to know where to go.
    if (!ProcessRunner::startFirstAvailable(programs, u"notification settings"_s)) {
        const PlatformWording &wording = PlatformWording::instance();
        Q_EMIT ServiceEvents::instance().noticeForUser(wording.text(u"settings_missing_title"_s),
                                                       wording.text(u"notification_settings_missing"_s),
                                                       false);
    }
    // Nothing above awaits, so this statement is what makes the function a coroutine.
    co_return;
}

} // namespace voxaly
