/*
 * Turns signals of the settings and take-out controllers into notices and a sign-out confirmation.
 * The constructor hooks up both kinds of controller through attach(), and signing out starts only
 * from the confirmation's callback.
 */
#include "notes_presenter.h"

#include <QPointer>

#include "app_translation.h"
#include "common_dialog.h"
#include "common_method.h"
#include "follow_controllers.h"
#include "navigator.h"
#include "settings_controller.h"
#include "take_out_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

NotesPresenter::NotesPresenter(QObject *parent) : QObject(parent)
{
    followControllers<SettingsController>(this, [this](SettingsController *settings) { attach(settings); });
    followControllers<TakeOutController>(this, [this](TakeOutController *takeOut) { attach(takeOut); });
}

void NotesPresenter::attach(TakeOutController *takeOut)
{
    // The title is a translation key looked up when the notice is shown; the message is passed on
    // as it came.
    const auto tell = [](const QString &title, const QString &message) {
        const AppTranslation &tr = AppTranslation::instance();
        CommonMethod::showNotice(tr.tr(title), message);
    };
    connect(takeOut, &TakeOutController::done, this, tell);
    connect(takeOut, &TakeOutController::failed, this, tell);
}

void NotesPresenter::attach(SettingsController *settings)
{
    connect(settings, &SettingsController::signOutAsked, this, [settings] { confirmSignOut(settings); });
    connect(settings, &SettingsController::readFailed, this,
            [](const QString &reason) { CommonMethod::showNotice(u"Error"_s, reason); });
}

void NotesPresenter::confirmSignOut(SettingsController *settings)
{
    const AppTranslation &tr = AppTranslation::instance();
    CommonDialog::Options options;
    options.showCancelButton = true;
    // The callback may run after the controller is gone; the guarded pointer is then null and the
    // sign-out is skipped.
    QPointer<SettingsController> guard(settings);
    std::function<void()> onConfirm = [guard] {
        // Going back comes first and does not depend on the controller still existing.
        Navigator::instance().back();
        if (guard)
            detach(guard->signOut());
    };
    detach(CommonDialog::show(tr.tr(u"logout"_s), tr.tr(u"logout_message"_s), std::move(onConfirm),
                              tr.tr(u"confirm_logout"_s), std::move(options)));
}

} // namespace voxaly
