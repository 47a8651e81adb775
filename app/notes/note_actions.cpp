/*
 * Carries out the note commands that QML calls. Most commands look the note up by id in
 * NoteController and hand the work to a coroutine started with detach, so the QML call returns
 * before any dialog, file or playback work ends. Copying goes straight to the clipboard, exporting
 * and saving ask for a path first, and deleting runs inside the confirmation dialog's handler. An
 * id that is no longer in the working copy makes copying, playing, exporting and saving do
 * nothing.
 */
#include "note_actions.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app_translation.h"
#include "common_dialog.h"
#include "file_chooser.h"
#include "logging.h"
#include "navigator.h"
#include "note_audio.h"
#include "note_controller.h"
#include "note_export.h"
#include "notification_service.h"
#include "sound_controller.h"
#include "take_out_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

NoteActions &NoteActions::instance()
{
    static NoteActions actions;
    return actions;
}

NoteActions *NoteActions::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not own it: with JavaScript
    // ownership the garbage collector could try to delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

std::optional<NoteActions::Copy> NoteActions::copyOf(const TranscriptModel &note)
{
    // The first field that is present wins, even when it is empty: a note with an empty summary
    // and a full transcript gives nothing, because the summary is chosen and then found empty.
    const QString text = note.summary ? *note.summary : note.text ? *note.text : note.title;
    if (text.isEmpty())
        return std::nullopt;
    const QString what = note.summary ? u"Summary"_s : u"Transcript"_s;
    return Copy{text, what + u" copied to clipboard"_s};
}

bool NoteActions::hasSummary(const QString &id) const
{
    const auto note = NoteController::global()->noteWithId(id);
    return note && note->summary;
}

void NoteActions::copyNote(const QString &id)
{
    detach(copyNoteTask(id));
}

// The id is taken by value because the task outlives the call that started it; a reference to the
// caller's string could dangle after the first co_await.
QCoro::Task<> NoteActions::copyNoteTask(QString id)
{
    const auto note = NoteController::global()->noteWithId(id);
    const auto copy = note ? copyOf(*note) : std::nullopt;
    if (!copy)
        co_return;
    // The clipboard is set before the notification is awaited, so the text is there however long
    // the posting takes.
    QGuiApplication::clipboard()->setText(copy->text);
    auto posting = NotificationService::showNotification(u"Copied"_s, copy->body);
    co_await posting;
}

bool NoteActions::copyText(const QString &text)
{
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void NoteActions::playNote(const QString &id)
{
    if (const auto note = NoteController::global()->noteWithId(id))
        detach(SoundController::global()->playAudio(*note));
}

void NoteActions::exportMarkdown(const QString &id)
{
    detach(exportMarkdownTask(id));
}

// The note read here supplies only the suggested file name. The export itself is handed the id
// once the dialog has closed, and a cancelled dialog ends the task with nothing written.
QCoro::Task<> NoteActions::exportMarkdownTask(QString id)
{
    const auto note = NoteController::global()->noteWithId(id);
    if (!note)
        co_return;
    // Starts empty because a single name is made here, with no sibling files it could clash with.
    QSet<QString> taken;
    const QString suggested = NoteExport::uniqueFileName(note->title, u".md"_s, taken);
    auto asking = FileChooser::choose(FileChooser::Mode::SaveFile, u"Export as Markdown"_s, suggested,
                                      u"Markdown (*.md)"_s);
    const std::optional<QString> path = co_await asking;
    if (!path)
        co_return;
    auto exporting = TakeOutController::global()->exportNote(id, *path);
    co_await exporting;
}

bool NoteActions::hasAudio(const QString &id) const
{
    const auto note = NoteController::global()->noteWithId(id);
    // The note's own file field is tested first, which spares the search on disk. These are the
    // two sources NoteAudio::bytesOf reads from, though a true result does not promise that the
    // service's copy can be fetched.
    return note && ((note->file && !note->file->isEmpty()) || NoteAudio::localFileOf(*note));
}

void NoteActions::saveAudio(const QString &id)
{
    detach(saveAudioTask(id));
}

QCoro::Task<> NoteActions::saveAudioTask(QString id)
{
    const auto note = NoteController::global()->noteWithId(id);
    if (!note)
        co_return;
    QSet<QString> taken;
    const QString suggested = NoteExport::uniqueFileName(note->title, u".m4a"_s, taken);
    auto asking =
        FileChooser::choose(FileChooser::Mode::SaveFile, u"Save audio as"_s, suggested, u"Audio (*.m4a)"_s);
    const std::optional<QString> path = co_await asking;
    if (!path)
        co_return;
    auto saving = TakeOutController::global()->saveAudio(id, *path);
    co_await saving;
}

void NoteActions::deleteFromList(const QString &id)
{
    detach(deleteFromListTask(id));
}

// The deletion sits in the handler given to the dialog, not after the wait, so the end of the
// dialog alone deletes nothing. The handler copies the id, as it may run after the caller's string
// is gone.
QCoro::Task<> NoteActions::deleteFromListTask(QString id)
{
    DialogOptions options;
    options.showCancelButton = true;
    auto asking = CommonDialog::show(
        u"Yes, Delete"_s, u"This action will permanently delete your note and cannot be undone."_s,
        [id] { detach(NoteController::global()->deleteNote(id)); }, u"Delete Note?"_s, std::move(options));
    co_await asking;
}

void NoteActions::deleteFromScreen(const QString &id)
{
    detach(deleteFromScreenTask(id));
}

QCoro::Task<> NoteActions::deleteFromScreenTask(QString id)
{
    const AppTranslation &tr = AppTranslation::instance();
    DialogOptions options;
    options.showCancelButton = true;
    auto asking = CommonDialog::show(
        tr.tr(u"yes_delete"_s),
        tr.tr(u"This action will permanently delete this note and its content(s) and cannot be undone."_s),
        [id] {
            // Back to the list first, so the screen never shows a note that is gone.
            Navigator::instance().popScreen();
            // Detached, so the handler returns at once; deleteNote takes the note out of the
            // working copy before its first wait, and only the wait for the disk goes on
            // afterwards.
            detach(NoteController::global()->deleteNote(id));
        },
        tr.tr(u"Delete Note"_s), std::move(options));
    co_await asking;
}

} // namespace voxaly
