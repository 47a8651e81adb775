#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

#include "model/record_json.h"

namespace voxaly {

/// Which recording files have become notes, kept in the application database beside the notes.
///
/// A recording gets its row when it starts, so that one cut short by the end of the process is
/// still known; the row names the file (within the recordings folder), its owner, its length so
/// far and the format it is to be sent with. Once the service has answered, the row is linked
/// to the note's id before the note is stored, and settled once it is: a row linked to a note
/// that never arrived is sent again, and a settled one never is, even after its note is
/// deleted. Files without a row were made before
/// rows were kept and are left alone.
class RecordingLedger
{
public:
    struct Entry
    {
        QString file; ///< the file's name in the recordings folder
        QString owner;
        qint64 createdMs = 0;
        int durationSeconds = 0;
        std::optional<Json> format;
        std::optional<QString> noteId;
        /// The linked note is known to be kept: the recording is never sent again.
        bool settled = false;
        /// Why sending it again would not help, as the service said; empty while retrying helps.
        QString failure;
    };

    /// Creates the table when missing.
    static bool ensureTable(QSqlDatabase db);

    /// A new recording of @p owner in @p file (a bare file name).
    static bool begin(const QString &file, const QString &owner, qint64 createdMs);
    static bool setDuration(const QString &file, int seconds);
    /// The format the recording is sent with; nothing for a plain transcript.
    static bool setFormat(const QString &file, const std::optional<Json> &format);
    /// The recording became the note @p noteId.
    static bool linkNote(const QString &file, const QString &noteId);
    /// The linked note is kept (in the pending-notes file at least).
    static bool settle(const QString &file);
    /// Clears the link to a note that was never kept, so the recording is sent again.
    static bool unlinkNote(const QString &file);
    /// Stops automatic retries of @p file and says why (empty: retries go on).
    static bool setFailure(const QString &file, const QString &failure);
    static bool forget(const QString &file);
    /// Hands the rows of @p from (an unknown user's sign-in session) to @p to.
    static bool transferOwner(const QString &from, const QString &to);
    /// The rows of @p owner, oldest first.
    static std::vector<Entry> entriesOf(const QString &owner);
    static std::optional<Entry> entry(const QString &file);

    /// Whether @p file is a bare name that stays inside the recordings folder.
    static bool isPlainFileName(const QString &file);
};

} // namespace voxaly
