#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

#include "transcript_model.h"

namespace voxaly {

/// What a note's actions do outside its editors: copying, playing, exporting and deleting, from
/// the notes list's menu and from the note screen's buttons.
class NoteActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static NoteActions &instance();
    static NoteActions *create(QQmlEngine *, QJSEngine *);

    /// What the menu's Copy takes from a note, and the notification that tells it was copied.
    struct Copy
    {
        QString text;
        QString body;
    };
    /// The summary, else the transcript, else the title; nothing when that is empty.
    static std::optional<Copy> copyOf(const TranscriptModel &note);

    /// @brief Whether the note with @p id has a summary (an empty one counts).
    Q_INVOKABLE bool hasSummary(const QString &id) const;
    /// @brief The menu's Copy: the note's main text to the clipboard, with a notification.
    Q_INVOKABLE void copyNote(const QString &id);
    QCoro::Task<> copyNoteTask(QString id);
    /// @brief The copy button: puts @p text on the clipboard; false (and nothing) when empty.
    Q_INVOKABLE bool copyText(const QString &text);
    /// @brief The menu's Play.
    Q_INVOKABLE void playNote(const QString &id);
    /// @brief The menu's "Export as Markdown…": asks where, then writes the note there.
    Q_INVOKABLE void exportMarkdown(const QString &id);
    QCoro::Task<> exportMarkdownTask(QString id);
    /// @brief The menu's "Save audio as…": asks where, then saves the note's audio there.
    Q_INVOKABLE void saveAudio(const QString &id);
    QCoro::Task<> saveAudioTask(QString id);
    /// @brief Whether the note with @p id has audio to save.
    Q_INVOKABLE bool hasAudio(const QString &id) const;
    /// @brief The menu's Delete: asks, then deletes; the list stays.
    Q_INVOKABLE void deleteFromList(const QString &id);
    QCoro::Task<> deleteFromListTask(QString id);
    /// @brief The note screen's delete button: asks, then leaves the screen and deletes.
    Q_INVOKABLE void deleteFromScreen(const QString &id);
    QCoro::Task<> deleteFromScreenTask(QString id);

private:
    NoteActions() = default;
};

} // namespace voxaly
