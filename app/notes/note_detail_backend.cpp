/*
 * Holds two copies of a note: one follows the typing, the other feeds the summary pane and is
 * replaced by what storage returns. Typing changes the first copy and the controller's note in
 * memory; saving writes that one field to the stored note and then clears its edited flag. Reloads
 * are numbered so that a superseded one drops its result. The object may be destroyed while a task
 * is suspended, so tasks hold a QPointer to it and check it before touching members after an
 * await.
 */
#include "note_detail_backend.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

#include "common_method.h"
#include "logging.h"
#include "markdown_detectors.h"
#include "navigator.h"
#include "note_controller.h"
#include "note_list_model.h"
#include "signal_wait.h"
#include "sound_controller.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
QString dateTextOf(const std::optional<TranscriptModel> &note)
{
    if (!note)
        return {};
    return CommonMethod::formatDateTime(note->createdAt ? std::optional(note->createdAt->dateTime())
                                                        : std::nullopt);
}
} // namespace

NoteDetailBackend::NoteDetailBackend(QObject *parent) : QObject(parent)
{
    // Kept for the whole run: the player goes on when this screen is left.
    SoundController::global();
}

QString NoteDetailBackend::openingTitle(const TranscriptModel &note, bool *write)
{
    // Cleared first, so that both early results, an own title and an empty one without a summary,
    // leave the caller with false.
    if (write)
        *write = false;
    const QString title = note.title.trimmed();
    if (!title.isEmpty() || !note.summary)
        return title;
    // Later lines are not searched: "Plan\nMilk" gives "Plan", while "\nPlan" has a blank first
    // line and gives "Untitled".
    const QString firstLine = note.summary->section(u'\n', 0, 0).trimmed();
    if (write)
        *write = true;
    return firstLine.isEmpty() ? u"Untitled"_s : firstLine;
}

void NoteDetailBackend::setNoteId(const QString &id)
{
    // Setting the same id again keeps what was typed, but an id whose note was not found before is
    // looked up once more.
    if (m_noteId == id && m_note)
        return;
    m_noteId = id;
    m_note = NoteController::global()->noteWithId(id);
    m_summaryNote.reset();
    setTitleEdited(false);
    setTranscriptEdited(false);
    if (m_note) {
        bool write = false;
        m_initialTitle = openingTitle(*m_note, &write);
        if (write) {
            m_note->title = m_initialTitle;
            // The controller's copy gets the generated title as well, so that both copies in
            // memory agree. The title does not count as edited by this.
            NoteController::global()->editInMemory(
                id, [title = m_initialTitle](TranscriptModel &note) { note.title = title; });
        }
    } else {
        m_initialTitle.clear();
        if (!id.isEmpty())
            qCWarning(lcNotes).noquote() << "The note to open is not in the list:" << id;
    }
    Q_EMIT noteChanged();
    Q_EMIT summaryNoteChanged();
    if (hasSummary())
        refreshPage();
}

QString NoteDetailBackend::dateText() const
{
    return dateTextOf(m_note);
}

QString NoteDetailBackend::initialTranscript() const
{
    // The dash stands for a missing transcript. One made up of blanks is present and gives an
    // empty string.
    const QString text = m_note && m_note->text ? m_note->text->trimmed() : QString();
    return m_note && m_note->text ? text : u"-"_s;
}

QString NoteDetailBackend::summary() const
{
    return m_summaryNote ? m_summaryNote->summary.value_or(QString()) : QString();
}

QString NoteDetailBackend::summaryDateText() const
{
    return dateTextOf(m_summaryNote);
}

QString NoteDetailBackend::formatTitle() const
{
    return m_summaryNote && m_summaryNote->format ? m_summaryNote->format->titleText() : QString();
}

QString NoteDetailBackend::formatIcon() const
{
    return m_summaryNote ? NoteListModel::formatIconOf(*m_summaryNote) : QString();
}

void NoteDetailBackend::typeTitle(const QString &title)
{
    if (!m_note)
        return;
    m_note->title = title;
    NoteController::global()->editInMemory(m_noteId, [title](TranscriptModel &note) { note.title = title; });
    setTitleEdited(true);
}

void NoteDetailBackend::saveTitle()
{
    detach(saveTitleTask());
}

QCoro::Task<> NoteDetailBackend::saveTitleTask()
{
    if (!m_note)
        co_return;
    QPointer<NoteDetailBackend> self(this);
    // Onto the note as stored: the summary pane may have stored a newer summary meanwhile.
    auto saving = NoteController::global()->updateStoredNote(
        m_noteId, [title = m_note->title](TranscriptModel &note) { note.title = title; });
    co_await saving;
    if (self)
        setTitleEdited(false);
}

void NoteDetailBackend::typeTranscript(const QString &text)
{
    if (!m_note)
        return;
    m_note->text = text;
    NoteController::global()->editInMemory(m_noteId, [text](TranscriptModel &note) { note.text = text; });
    setTranscriptEdited(true);
}

void NoteDetailBackend::saveTranscript()
{
    detach(saveTranscriptTask());
}

QCoro::Task<> NoteDetailBackend::saveTranscriptTask()
{
    if (!m_note)
        co_return;
    QPointer<NoteDetailBackend> self(this);
    // The edit sets the text and nothing else, so a title that was typed but not saved is not
    // stored along with it.
    auto saving = NoteController::global()->updateStoredNote(
        m_noteId, [text = m_note->text](TranscriptModel &note) { note.text = text; });
    co_await saving;
    if (self)
        setTranscriptEdited(false);
}

void NoteDetailBackend::refreshPage()
{
    detach(refreshPageTask());
}

QCoro::Task<> NoteDetailBackend::refreshPageTask()
{
    QPointer<NoteDetailBackend> self(this);
    // If run 1 is still reading when run 2 starts, the counter stands at 2, and run 1 sees on
    // resuming that its own number is out of date.
    const int generation = ++m_refreshGeneration;
    // The pane shows the note from memory while storage is being read, and keeps it if storage
    // returns none.
    m_summaryNote = m_note;
    Q_EMIT summaryNoteChanged();
    auto reading = NoteController::global()->storedNoteAfterEdits(m_noteId);
    std::optional<TranscriptModel> stored = co_await reading;
    // A later reload, or another note, wins.
    if (!self || generation != m_refreshGeneration)
        co_return;
    if (stored)
        m_summaryNote = std::move(stored);
    // Set even when storage returned nothing: it says that the read has finished, not that it
    // found a note.
    m_summaryLoaded = true;
    Q_EMIT summaryNoteChanged();
}

QVariantMap NoteDetailBackend::paneNote() const
{
    // The id comes from the screen, not from the copy, so the map has it before a copy exists.
    QVariantMap note{{u"_id"_s, m_noteId}};
    if (!m_summaryNote)
        return note;
    note.insert(u"title"_s, m_summaryNote->title);
    if (m_summaryNote->summary)
        note.insert(u"summary"_s, *m_summaryNote->summary);
    return note;
}

void NoteDetailBackend::edit()
{
    detach(editTask());
}

QCoro::Task<> NoteDetailBackend::editTask()
{
    QPointer<NoteDetailBackend> self(this);
    const QString text = summary();
    if (markdown::isCheckBox(text))
        co_return;
    // A zero sleep goes through the event loop once, so the handler that asked for the editor can
    // return before a page is pushed.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // The editor takes the pane's map as its arguments, with the id under another key.
    QVariantMap args = paneNote();
    args.remove(u"_id"_s);
    args.insert(u"noteId"_s, m_noteId);
    Navigator &navigator = Navigator::instance();
    if (!navigator.push(markdown::isMarkdownTable(text) ? u"DynamicHtmlTable"_s : u"CommonTextEditor"_s,
                        args))
        co_return;
    // Taken while the editor is the top route. The wait below then ends when this very route is
    // removed, and not when some other one is.
    const int editorRoute = navigator.top()->id;
    const auto editorClosed = [editorRoute](int removed) { return removed == editorRoute; };
    auto closed =
        nextSignal(&navigator, &Navigator::routeRemoved, std::chrono::milliseconds(-1), editorClosed);
    co_await closed;
    if (!self)
        co_return;
    auto refreshing = refreshPageTask();
    co_await refreshing;
}

void NoteDetailBackend::takeStoredSummary(const QString &summary)
{
    // An absent summary is not equal to an empty string, so "" is still taken by a copy that had
    // no summary. An equal text returns early and spares the views a signal.
    if (!m_summaryNote || m_summaryNote->summary == summary)
        return;
    m_summaryNote->summary = summary;
    Q_EMIT summaryNoteChanged();
}

void NoteDetailBackend::play()
{
    if (m_note)
        detach(SoundController::global()->playAudio(*m_note));
}

void NoteDetailBackend::setTitleEdited(bool edited)
{
    // Typing calls this for each change of the field; the signal goes out for the first one after
    // a save and not again until the flag is cleared.
    if (m_isTitleEdited == edited)
        return;
    m_isTitleEdited = edited;
    Q_EMIT isTitleEditedChanged();
}

void NoteDetailBackend::setTranscriptEdited(bool edited)
{
    if (m_isTranscriptEdited == edited)
        return;
    m_isTranscriptEdited = edited;
    Q_EMIT isTranscriptEditedChanged();
}

} // namespace voxaly
