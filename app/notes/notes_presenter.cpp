#include "notes/notes_presenter.h"

#include <QPointer>

#include "base/core/follow_controllers.h"
#include "controller/settings_controller.h"
#include "core/navigator.h"
#include "core/task.h"
#include "service/app_translation.h"
#include "utils/common_dialog.h"
#include "utils/common_method.h"

using namespace Qt::StringLiterals;

namespace voxaly {

NotesPresenter::NotesPresenter(QObject *parent) : QObject(parent)
{
    followControllers<SettingsController>(this, [this](SettingsController *settings) { attach(settings); });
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
    QPointer<SettingsController> guard(settings);
    std::function<void()> onConfirm = [guard] {
        Navigator::instance().back();
        if (guard)
            detach(guard->signOut());
    };
    detach(CommonDialog::show(tr.tr(u"logout"_s), tr.tr(u"logout_message"_s), std::move(onConfirm),
                              tr.tr(u"confirm_logout"_s), std::move(options)));
}

} // namespace voxaly
