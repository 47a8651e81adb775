/*
 * Turns signals of two controllers into notices and confirmation dialogs. The constructor
 * registers a callback for each controller type, and the matching attach overload connects its
 * signals. A removal takes two steps: the controller's removalAsked opens a dialog, and only
 * confirming it calls remove on that controller. The outcome comes back separately, through
 * further signals shown as notices.
 */
#include "pending_recordings_presenter.h"

#include <QPointer>

#include "app_translation.h"
#include "common_dialog.h"
#include "common_method.h"
#include "follow_controllers.h"
#include "pending_recording_controller.h"
#include "recordings_housekeeping.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

PendingRecordingsPresenter::PendingRecordingsPresenter(QObject *parent) : QObject(parent)
{
    followControllers<PendingRecordingController>(
        this, [this](PendingRecordingController *pending) { attach(pending); });
    followControllers<RecordingsHousekeeping>(
        this, [this](RecordingsHousekeeping *housekeeping) { attach(housekeeping); });
}

void PendingRecordingsPresenter::attach(RecordingsHousekeeping *housekeeping)
{
    connect(housekeeping, &RecordingsHousekeeping::nothingToRemove, this, [](int days) {
        CommonMethod::showNotice(u"Recordings"_s, u"No note older than "_s + QString::number(days) +
                                                      u" days has audio here."_s);
    });
    // The captured pointer is the sender itself, and the connection ends with it, so it is valid
    // whenever this runs.
    connect(housekeeping, &RecordingsHousekeeping::removalAsked, this,
            [housekeeping](int days, int files, qint64 bytes) {
                confirmCleanup(housekeeping, days, files, bytes);
            });
    connect(housekeeping, &RecordingsHousekeeping::removed, this, [](int files, qint64 bytes) {
        CommonMethod::showNotice(u"Recordings"_s, QString::number(files) + u" audio files removed ("_s +
                                                      RecordingsHousekeeping::sizeText(bytes) + u")."_s);
    });
}

void PendingRecordingsPresenter::confirmCleanup(RecordingsHousekeeping *housekeeping, int days, int files,
                                                qint64 bytes)
{
    DialogOptions options;
    options.showCancelButton = true;
    options.cancelButtonTitle = AppTranslation::instance().tr(u"cancel"_s);
    // The dialog may still be open when the controller is destroyed; the pointer then reads null
    // and confirming does nothing.
    QPointer<RecordingsHousekeeping> guard(housekeeping);
    // Only the age limit is passed on. The file count and size serve the question alone, and the
    // notice afterwards takes its figures from the removed signal.
    std::function<void()> onConfirm = [guard, days] {
        if (guard)
            guard->remove(days);
    };
    const QString message =
        u"The audio of notes older than "_s + QString::number(days) + u" days ("_s + QString::number(files) +
        u" files, "_s + RecordingsHousekeeping::sizeText(bytes) +
        u") will be removed from this computer. The notes stay, and play from the service's copy."_s;
    // The dialog is started without waiting for the answer, so this function returns while the
    // question is still open, and the callback has to own what it needs.
    detach(CommonDialog::show(u"Remove"_s, message, std::move(onConfirm), u"Remove old audio?"_s,
                              std::move(options)));
}

void PendingRecordingsPresenter::attach(PendingRecordingController *pending)
{
    connect(pending, &PendingRecordingController::removalAsked, this,
            [pending](const QString &file) { confirmRemoval(pending, file); });
    // The slot takes no arguments, so the notice has the same text whatever recording it concerns.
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
    // The file name is captured by copy: the parameter is a reference that may be gone by the time
    // the user answers.
    std::function<void()> onConfirm = [guard, file] {
        if (guard)
            guard->remove(file);
    };
    detach(CommonDialog::show(tr.tr(u"delete"_s), tr.tr(u"delete_recording_message"_s), std::move(onConfirm),
                              tr.tr(u"delete_recording_title"_s), std::move(options)));
}

} // namespace voxaly
