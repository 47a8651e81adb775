/*
 * Connects settings actions to file dialogs and to the controller that moves notes in and out.
 * Each invokable detaches a task that waits for a chosen path and ends quietly when there is none.
 * Opening the recordings folder needs no dialog and runs directly.
 */
#include "take_out_setting.h"

#include <QDate>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "common_method.h"
#include "file_chooser.h"
#include "logging.h"
#include "recordings_housekeeping.h"
#include "storage.h"
#include "take_out_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

TakeOutSetting::TakeOutSetting(QObject *parent) : QObject(parent)
{
}

QString TakeOutSetting::backupName()
{
    // On 7 March 2025 this gives "Voxaly backup 2025-03-07.tar". The ISO form makes the names sort
    // by date and contains no slashes; a second backup on the same day is offered the same name.
    return u"Voxaly backup "_s + QDate::currentDate().toString(Qt::ISODate) + u".tar"_s;
}

void TakeOutSetting::exportAll()
{
    detach(exportAllTask());
}

QCoro::Task<> TakeOutSetting::exportAllTask()
{
    auto asking = FileChooser::choose(FileChooser::Mode::Folder, u"Export all notes"_s);
    const std::optional<QString> folder = co_await asking;
    if (!folder)
        co_return;
    // Nothing after the wait uses a member, so the export still starts if this object was
    // destroyed while the dialog was open.
    auto exporting = TakeOutController::global()->exportAll(*folder);
    co_await exporting;
}

void TakeOutSetting::backUp()
{
    detach(backUpTask());
}

QCoro::Task<> TakeOutSetting::backUpTask()
{
    auto asking = FileChooser::choose(FileChooser::Mode::SaveFile, u"Back up notes"_s, backupName(),
                                      u"Backup archive (*.tar)"_s);
    const std::optional<QString> path = co_await asking;
    if (!path)
        co_return;
    auto saving = TakeOutController::global()->backUp(*path);
    co_await saving;
}

void TakeOutSetting::restore()
{
    detach(restoreTask());
}

QCoro::Task<> TakeOutSetting::restoreTask()
{
    auto asking =
        FileChooser::choose(FileChooser::Mode::OpenFile, u"Restore notes"_s, {}, u"Backup archive (*.tar)"_s);
    const std::optional<QString> path = co_await asking;
    if (!path)
        co_return;
    auto restoring = TakeOutController::global()->restore(*path);
    co_await restoring;
}

void TakeOutSetting::openRecordingsFolder()
{
    const QString folder = RecordingsHousekeeping::global()->folder();
    // The folder is made first, and if that fails the desktop is not asked to open it. Both
    // failures end in the same notice, which names the path; the log line leaves it out.
    if (!Storage::makePrivateFolder(folder) || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        qCWarning(lcUi).noquote() << "Could not open the recordings folder";
        CommonMethod::showNotice(u"Recordings"_s, u"Could not open "_s + folder);
    }
}

} // namespace voxaly
