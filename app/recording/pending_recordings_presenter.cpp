#include "pending_recordings_presenter.h"

#include <QPointer>

#include "app_translation.h"
#include "common_dialog.h"
#include "common_method.h"
#include "follow_controllers.h"
#include "pending_recording_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

PendingRecordingsPresenter::PendingRecordingsPresenter(QObject *parent) : QObject(parent)
{
    followControllers<PendingRecordingController>(
        this, [this](PendingRecordingController *pending) { attach(pending); });
}

void PendingRecordingsPresenter::attach(PendingRecordingController *pending)
{
    connect(pending, &PendingRecordingController::removalAsked, this,
            [pending](const QString &file) { confirmRemoval(pending, file); });
    connect(pending, &PendingRecordingController::removalFailed, this,
            [] { CommonMethod::showNotice(u"Error"_s, u"Could not delete the recording."_s); });
}

void PendingRecordingsPresenter::confirmRemoval(PendingRecordingController *pending, const QString &file)
{
    const AppTranslation &tr = AppTranslation::instance();
    DialogOptions options;
    options.showCancelButton = true;
    options.cancelButtonTitle = tr.tr(u"cancel"_s);
    QPointer<PendingRecordingController> guard(pending);
    std::function<void()> onConfirm = [guard, file] {
        if (guard)
            guard->remove(file);
    };
    detach(CommonDialog::show(tr.tr(u"delete"_s), tr.tr(u"delete_recording_message"_s), std::move(onConfirm),
                              tr.tr(u"delete_recording_title"_s), std::move(options)));
}

} // namespace voxaly
