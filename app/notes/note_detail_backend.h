#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

#include "transcript_model.h"

namespace voxaly {

/// The note screen's logic: the note it was opened for, its title and transcript as typed, and
/// the copy of the note read back from storage that the summary pane shows.
class NoteDetailBackend : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief The `_id` of the note shown; setting it opens that note of the notes list.
    Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY noteChanged)
    /// @brief Whether the note was found in the notes list.
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY noteChanged)
    /// @brief The title the field starts with.
    Q_PROPERTY(QString initialTitle READ initialTitle NOTIFY noteChanged)
    /// @brief The title was typed into since the last save.
    Q_PROPERTY(bool isTitleEdited READ isTitleEdited NOTIFY isTitleEditedChanged)
    /// @brief The note has a summary (an empty one counts): the summary pane is shown.
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY noteChanged)
    /// @brief The note's date and time as the notes list writes them.
    Q_PROPERTY(QString dateText READ dateText NOTIFY noteChanged)
    /// @brief The transcript the field starts with: the text trimmed, or "-" without one.
    Q_PROPERTY(QString initialTranscript READ initialTranscript NOTIFY noteChanged)
    /// @brief The transcript was typed into since the last save.
    Q_PROPERTY(bool isTranscriptEdited READ isTranscriptEdited NOTIFY isTranscriptEditedChanged)
    /// @brief The summary pane's copy, read back from storage: its summary, empty without one.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryNoteChanged)
    /// @brief The summary pane's date line.
    Q_PROPERTY(QString summaryDateText READ summaryDateText NOTIFY summaryNoteChanged)
    /// @brief The summary pane's format title, empty without a format.
    Q_PROPERTY(QString formatTitle READ formatTitle NOTIFY summaryNoteChanged)
    /// @brief The summary pane's format icon: its emoji, else its SVG markup, else empty.
    Q_PROPERTY(QString formatIcon READ formatIcon NOTIFY summaryNoteChanged)
    /// @brief The summary pane's copy has been read back from storage once.
    Q_PROPERTY(bool summaryLoaded READ summaryLoaded NOTIFY summaryNoteChanged)
    /// @brief The summary pane's copy as its views take it: `_id`, `title`, and `summary` when
    /// it has one.
    Q_PROPERTY(QVariantMap paneNote READ paneNote NOTIFY summaryNoteChanged)
public:
    explicit NoteDetailBackend(QObject *parent = nullptr);

    QString noteId() const { return m_noteId; }
    void setNoteId(const QString &id);
    bool hasNote() const { return m_note.has_value(); }
    QString initialTitle() const { return m_initialTitle; }
    bool isTitleEdited() const { return m_isTitleEdited; }
    bool hasSummary() const { return m_note && m_note->summary.has_value(); }
    QString dateText() const;
    QString initialTranscript() const;
    bool isTranscriptEdited() const { return m_isTranscriptEdited; }
    QString summary() const;
    QString summaryDateText() const;
    QString formatTitle() const;
    QString formatIcon() const;
    bool summaryLoaded() const { return m_summaryLoaded; }
    QVariantMap paneNote() const;

    /// The screen's note as it now is in memory.
    const std::optional<TranscriptModel> &note() const { return m_note; }
    /// The summary pane's copy.
    const std::optional<TranscriptModel> &summaryNote() const { return m_summaryNote; }

    /// The title a note opens with: its own, trimmed; else the first line of its summary,
    /// trimmed, or "Untitled" when that line is blank; else empty. @p write tells whether the
    /// note's title takes that text.
    static QString openingTitle(const TranscriptModel &note, bool *write = nullptr);

    /// @brief Typing into the title field: the note's title in memory, and the save button.
    Q_INVOKABLE void typeTitle(const QString &title);
    /// @brief The title's save button.
    Q_INVOKABLE void saveTitle();
    QCoro::Task<> saveTitleTask();
    /// @brief Typing into the transcript field.
    Q_INVOKABLE void typeTranscript(const QString &text);
    /// @brief The transcript's save button.
    Q_INVOKABLE void saveTranscript();
    QCoro::Task<> saveTranscriptTask();
    /// @brief Reloads the summary pane's copy from storage.
    Q_INVOKABLE void refreshPage();
    QCoro::Task<> refreshPageTask();
    /// @brief The summary's edit button: nothing for a checklist (it is edited by its boxes);
    /// otherwise, after this frame, the table editor for a summary that is one table, else the
    /// Markdown editor; the pane reloads from storage when the editor closes.
    Q_INVOKABLE void edit();
    QCoro::Task<> editTask();
    /// @brief The checklist stored @p summary: the pane's copy takes it too.
    Q_INVOKABLE void takeStoredSummary(const QString &summary);
    /// @brief Plays the note's audio.
    Q_INVOKABLE void play();

Q_SIGNALS:
    void noteChanged();
    void isTitleEditedChanged();
    void isTranscriptEditedChanged();
    void summaryNoteChanged();

private:
    void setTitleEdited(bool edited);
    void setTranscriptEdited(bool edited);

    QString m_noteId;
    std::optional<TranscriptModel> m_note;
    std::optional<TranscriptModel> m_summaryNote;
    QString m_initialTitle;
    bool m_isTitleEdited = false;
    bool m_isTranscriptEdited = false;
    int m_refreshGeneration = 0;
    bool m_summaryLoaded = false;
};

} // namespace voxaly
