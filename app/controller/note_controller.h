#pragma once

#include <QCoroTask>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/controller.h"
#include "model/note_list_model.h"
#include "model/transcript_model.h"
#include "service/note_store.h"

namespace voxaly {

/// A change of the note store could not be written.
class NoteStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The signed-in user's notes: loaded from the note store, kept in the order of adding,
/// shown newest first through noteList, and written back change by change.
class NoteController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through Controllers.notes")
    /// @brief The signed-in user's id; empty when none is stored.
    Q_PROPERTY(QString userId READ userIdText NOTIFY userIdChanged)
    /// @brief The notes list, newest first. Rows change in place; the object stays.
    Q_PROPERTY(voxaly::NoteListModel *noteList READ noteList CONSTANT)
    /// @brief True while notes are being loaded.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    using NotePtr = NoteListModel::NotePtr;

    NoteController();
    ~NoteController() override;

    /// The process-wide instance, registered on first use.
    static NoteController *global();

    const std::optional<QString> &userId() const { return m_userId; }
    QString userIdText() const { return m_userId.value_or(QString()); }
    NoteListModel *noteList() { return &m_noteList; }
    bool loading() const { return m_loading; }

    /// The working copy, oldest added first, every record read (which costs time for a long
    /// list; userNoteCount and userNoteAt do not).
    std::vector<std::shared_ptr<const TranscriptModel>> userNotes() const;
    std::size_t userNoteCount() const { return m_userNotes.size(); }
    /// The note at @p index of the working copy, oldest added first.
    const NotePtr &userNoteAt(std::size_t index) const { return m_userNotes.at(index).note; }

    /// Reads the stored user id, then the notes.
    QCoro::Task<> loadUserIdAndNotes();
    /// Stamps @p note with the user id and stores it last. Throws NoteStoreError when the
    /// store refused the change (the list is then left as it was).
    QCoro::Task<> addNote(TranscriptModel note);
    /// Replaces the first note with @p note's id; does nothing when there is none.
    QCoro::Task<> updateNote(TranscriptModel note);
    /// Removes every note with @p id.
    QCoro::Task<> deleteNote(QString id);
    /// A fresh copy of the user's stored note with @p id, read from the store.
    QCoro::Task<std::optional<TranscriptModel>> getTranscriptByIdFromStorage(std::optional<QString> id);
    /// Shows the working copy, newest first.
    void fetchNotes();

    /// @brief Reloads the user id and notes; `loading` stays true until they are shown.
    Q_INVOKABLE void refresh();
    /// @brief Adds a note given in its JSON form.
    Q_INVOKABLE void addNoteJson(const QVariantMap &json);
    /// @brief Updates a note given in its JSON form.
    Q_INVOKABLE void updateNoteJson(const QVariantMap &json);
    /// @brief Removes every note with @p id.
    Q_INVOKABLE void removeNote(const QString &id);
    /// @brief The current note with @p id in its JSON form, or an empty object.
    Q_INVOKABLE QVariantMap noteById(const QString &id) const;

    /// Reads a stored text into a note; nothing (and a log line) when it cannot be read.
    static std::optional<TranscriptModel> readNote(const QString &json);
    static std::optional<TranscriptModel> readNote(const QByteArray &utf8);
    /// The store's view of a note: its owner, id and JSON text.
    static NoteStore::Record recordOf(const TranscriptModel &note);

Q_SIGNALS:
    void userIdChanged();
    void loadingChanged();
    /// A note was updated; the user is told through a system notification.
    void noteUpdated(const QString &title, const QString &body);

private:
    struct Entry
    {
        qint64 position = 0; ///< row in the store; 0 while not stored
        NotePtr note;        ///< holds the stored text while the note is as it was loaded
    };
    struct Loaded;

    QCoro::Task<> _loadAllNotes();
    void setUserId(std::optional<QString> id);
    void setLoading(bool loading);
    /// Writes one change with @p change; when that fails, or an earlier write failed, the
    /// whole working copy of the user is written instead. False when nothing could be written.
    bool save(const std::function<bool()> &change);
    bool rewriteAll();
    NoteStore::Record storedRecordOf(const Entry &entry) const;
    void postNoteUpdatedNotification();

    std::optional<QString> m_userId;
    std::vector<Entry> m_userNotes;
    /// Rows of notes removed from the working copy whose removal is not written yet.
    std::vector<qint64> m_stalePositions;
    NoteListModel m_noteList;
    bool m_loading = false;
    bool m_needsRewrite = false;
    bool m_migrated = false;
    quint64 m_writeSerial = 0;
    quint64 m_loadSerial = 0;
    int m_loadsRunning = 0;
};

} // namespace voxaly
