/*
 * Turns the signals of ServiceEvents into overlays, dialogs, notices and changes of screen. The
 * constructor makes the connections with the presenter as context object, so they end when it is
 * destroyed. The handlers keep no state of their own and pass the work to shared objects such as
 * Navigator and CommonDialog. Two dialogs report back: confirming the lost-connection one
 * acknowledges the loss to NetworkHttp, and the end of the settings one answers the ticket it was
 * asked with.
 */
#include "presenter.h"

#include <QUrl>

#include "app_translation.h"
#include "circle.h"
#include "common_dialog.h"
#include "home_section.h"
#include "navigator.h"
#include "network_http.h"
#include "notice_queue.h"
#include "notification_service.h"
#include "permission_service.h"
#include "platform_wording.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// A refused permission: what the dialog says and which settings it opens.
struct SettingsQuestion
{
    QString title;
    QString message;
    QString icon;
    std::function<QCoro::Task<>()> open;
};

// Microphone returns from inside the switch; any other value leaves it and gets the notification
// question, so the caller receives a filled question in either case. Without a default label,
// compilers that check enum switches can point out a page added later.
SettingsQuestion questionFor(ServiceEvents::SettingsPage page)
{
    switch (page) {
    case ServiceEvents::SettingsPage::Microphone:
        return {u"Microphone Permission Required"_s,
                PlatformWording::instance().text(u"microphone_permission_message"_s),
                u"assets/images/ui/mic-off.svg"_s, &PermissionService::openMicrophoneSettings};
    case ServiceEvents::SettingsPage::Notifications:
        break;
    }
    return {u"Notification Permission Required"_s,
            PlatformWording::instance().text(u"notification_permission_message"_s),
            u"assets/images/ui/bell-off.svg"_s, &NotificationService::openNotificationSettings};
}

} // namespace

Presenter::Presenter(QObject *parent) : QObject(parent)
{
    ServiceEvents &events = ServiceEvents::instance();
    // Nested busy periods are not counted here: each signal is passed on to Circle as it comes.
    connect(&events, &ServiceEvents::busyStarted, this, [] { Circle::instance().show(); });
    connect(&events, &ServiceEvents::busyEnded, this, [] { Circle::instance().hide(); });
    connect(&events, &ServiceEvents::connectionLost, this, &Presenter::showLostConnection);
    connect(&events, &ServiceEvents::noticeForUser, this,
            [](const QString &title, const QString &message, bool atTop) {
                NoticeQueue::instance().enqueue(title, message, atTop);
            });
    connect(&events, &ServiceEvents::settingsQuestion, this, &Presenter::askToOpenSettings);
    connect(&events, &ServiceEvents::signedIn, this, &Presenter::showSignedIn);
    connect(&events, &ServiceEvents::signedOut, this, &Presenter::showSignedOut);
}

void Presenter::showLostConnection()
{
    const AppTranslation &tr = AppTranslation::instance();
    CommonDialog::Options options;
    options.messageWidget = QUrl(u"qrc:/Voxaly/Shell/LostConnectionMessage.qml"_s);
    // What went wrong with the connection still holds after a failed request sends the user home.
    options.keepAcrossScreens = true;
    // Closed with Esc it must still clear the flag, or no later loss is ever told.
    options.backConfirms = true;
    options.messageWidgetProperties = {
        {u"worryNot"_s, tr.tr(u"worry_not"_s)},
        {u"recordingSafe"_s, tr.tr(u"recording_safe"_s)},
        {u"retryConnection"_s, tr.tr(u"retry_connection"_s)},
        {u"whatYouCanDo"_s, tr.tr(u"what_you_can_do"_s)},
        {u"checkInternet"_s, tr.tr(u"check_internet"_s)},
        {u"tryAgainLater"_s, tr.tr(u"try_again_later"_s)},
    };
    // The next loss is reported only after the dialog has closed and the back step has run.
    detach(CommonDialog::show(
        tr.tr(u"got_it"_s), std::nullopt,
        [] {
            Navigator::instance().back();
            NetworkHttp::instance().lostConnectionAcknowledged();
        },
        tr.tr(u"lost_connection"_s), std::move(options)));
}

void Presenter::askToOpenSettings(ServiceEvents::SettingsPage page, quint64 ticket)
{
    SettingsQuestion question = questionFor(page);
    CommonDialog::Options options;
    options.showCancelButton = true;
    options.cancelButtonTitle = u"Cancel"_s;
    options.icon = question.icon;
    // The function is copied into the callback because question is a local that is gone by the
    // time the user answers. It runs detached, so the ticket's answer does not wait for the
    // settings to open.
    std::function<void()> onConfirm = [open = question.open] { detach(open()); };
    auto shown = CommonDialog::show(u"Open Settings"_s, question.message, std::move(onConfirm),
                                    question.title, std::move(options));
    // The dialog task and the ticket are parameters, not captures: a coroutine keeps its
    // parameters in its own frame, while the captures of this temporary lambda would be destroyed
    // at the end of the statement, before the dialog closes.
    detach([](QCoro::Task<> dialog, quint64 ticket) -> QCoro::Task<> {
        co_await std::move(dialog);
        // The answer carries only the ticket, not which button was pressed.
        ServiceEvents::instance().answerSettingsQuestion(ticket);
    }(std::move(shown), ticket));
}

void Presenter::showSignedIn()
{
    // The section is reset before the home screen is requested, so one left at 2 by an earlier
    // session does not come back after the new sign-in.
    HomeSection::instance().setSelectedIndex(0);
    Navigator::instance().replaceAll(u"MainHomeScreen"_s);
}

void Presenter::showSignedOut()
{
    Navigator::instance().replace(u"LandPage"_s);
}

} // namespace voxaly
