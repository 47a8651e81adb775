#include "service/notification_service.h"

#include <QDateTime>

#include "core/logging.h"
#include "core/task.h"
#include "platform/linux/process_runner.h"
#include "platform/notification_facility.h"
#include "utils/common_dialog.h"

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
    bool granted = false;
    try {
        granted = co_await NotificationFacility::instance().requestPermission();
    } catch (const std::exception &e) {
        qCWarning(lcPlatform) << "Notification permission check failed:" << e.what();
    }
    if (granted)
        co_return true;

    // Everything the dialog gets is named before the co_await (g++ 12 destroys temporaries
    // built inside a co_await expression twice).
    CommonDialog::Options options;
    options.showCancelButton = true;
    options.cancelButtonTitle = u"Cancel"_s;
    options.icon = u"assets/images/ui/bell-off.svg"_s;
    std::optional<QString> message =
        u"To receive important alerts, please enable notifications in System Settings → Notifications → Voxaly Desktop Companion."_s;
    std::function<void()> onConfirm = [] { detach(openNotificationSettings()); };
    co_await CommonDialog::show(u"Open Settings"_s, std::move(message), std::move(onConfirm),
                                u"Notification Permission Required"_s, std::move(options));
    co_return false;
}

QCoro::Task<> NotificationService::showNotification(QString title, QString body, std::optional<qint64> id)
{
    const qint64 shownId = id.value_or(QDateTime::currentSecsSinceEpoch());
    co_await NotificationFacility::instance().show(shownId, std::move(title), std::move(body));
}

QCoro::Task<> NotificationService::openNotificationSettings()
{
    const std::vector<ProcessRunner::Candidate> programs{
        {u"gnome-control-center"_s, {u"notifications"_s}},
        {u"systemsettings"_s, {u"kcm_notifications"_s}},
        {u"xfce4-notifyd-config"_s, {}},
    };
    ProcessRunner::startFirstAvailable(programs, u"notification settings"_s);
    co_return;
}

} // namespace voxaly
