/*
 * Measures the recordings folder and deletes the signed-in user's old audio files. One selection,
 * made from the notes and the recording ledger, serves both the question put to the user and the
 * removal itself. Counting and deleting run on worker threads, while the selection and the signals
 * stay with the calling object. A removal ends with a fresh count, so the displayed size follows
 * it.
 */
#include "recordings_housekeeping.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include "controller_registry.h"
#include "note_audio.h"
#include "note_controller.h"
#include "recording_ledger.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

// Runs on a worker thread and therefore works from its argument alone. Subfolders and hidden files
// count, symbolic links do not.
qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

RecordingsHousekeeping *RecordingsHousekeeping::global()
{
    return ControllerRegistry::instance().ensure<RecordingsHousekeeping>(true);
}

QString RecordingsHousekeeping::folder() const
{
    return NoteAudio::recordingsFolder();
}

// Units are decimal: 1500 bytes give "1.5 kB" and 2340000000 give "2.34 GB".
QString RecordingsHousekeeping::sizeText(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + u" B"_s;
    if (bytes < 1000 * 1000)
        return QString::number(double(bytes) / 1000, 'f', 1) + u" kB"_s;
    if (bytes < qint64(1000) * 1000 * 1000)
        return QString::number(double(bytes) / (1000 * 1000), 'f', 1) + u" MB"_s;
    return QString::number(double(bytes) / (1000.0 * 1000 * 1000), 'f', 2) + u" GB"_s;
}

QString RecordingsHousekeeping::sizeLabel() const
{
    return sizeText(m_sizeBytes);
}

void RecordingsHousekeeping::setSize(qint64 bytes)
{
    if (m_sizeBytes == bytes)
        return;
    m_sizeBytes = bytes;
    Q_EMIT sizeChanged();
}

void RecordingsHousekeeping::refresh()
{
    detach(refreshTask());
}

QCoro::Task<> RecordingsHousekeeping::refreshTask()
{
    QPointer<RecordingsHousekeeping> guard(this);
    auto counting = QtConcurrent::run(folderBytes, folder());
    const qint64 bytes = co_await counting;
    if (guard)
        guard->setSize(bytes);
}

// Lists the files older than the given days, from two places: the recordings folder by way of the
// ledger, and the owner's kept folder by note id. With no user signed in or a negative age it
// lists nothing.
QStringList RecordingsHousekeeping::removable(int days, qint64 nowMs) const
{
    NoteController *notes = NoteController::global();
    const QString owner = notes->userIdText();
    if (owner.isEmpty() || days < 0)
        return {};
    // Widened before multiplying: 30 days are 2592000000 ms, more than a 32-bit int holds.
    const qint64 cutoffMs = nowMs - qint64(days) * 24 * 3600 * 1000;
    // The user's notes by id, with the moment each was made.
    QHash<QString, qint64> madeMs;
    for (std::size_t i = 0; i < notes->userNoteCount(); ++i) {
        const auto &item = notes->userNoteAt(i);
        if (!item)
            continue;
        const TranscriptModel &note = item->note();
        if (note.createdAt && note.createdAt->isValid())
            madeMs.insert(note.id, note.createdAt->dateTime().toMSecsSinceEpoch());
    }
    QStringList files;
    RecordingLedger &ledger = RecordingLedger::instance();
    for (const RecordingLedger::Entry &entry : ledger.entriesOf(owner)) {
        // An unsettled recording, or one without a note, is passed over whatever its age. The name
        // must be a plain file name before it is joined to the folder.
        if (!entry.settled || !entry.noteId || entry.owner != owner ||
            !RecordingLedger::isPlainFileName(entry.file))
            continue;
        // The note's own date decides; the ledger's date stands in when the note is not among the
        // user's dated notes.
        const qint64 made = madeMs.value(*entry.noteId, entry.createdMs);
        const QString path = folder() + u'/' + entry.file;
        if (made < cutoffMs && QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
            files << path;
    }
    const QDir kept(NoteAudio::keptFolder(owner));
    for (const QFileInfo &info : kept.entryInfoList({u"*.m4a"_s}, QDir::Files | QDir::NoSymLinks)) {
        const QString id = info.completeBaseName();
        // Here the base name is the note id, and there is no other date to fall back on: a file
        // without a dated note stays.
        if (madeMs.contains(id) && madeMs.value(id) < cutoffMs)
            files << info.absoluteFilePath();
    }
    return files;
}

void RecordingsHousekeeping::askToRemove(int days)
{
    // Only counts and asks. The removal selects again, so its result can differ from the numbers
    // shown here.
    const QStringList files = removable(days, QDateTime::currentMSecsSinceEpoch());
    if (files.isEmpty()) {
        Q_EMIT nothingToRemove(days);
        return;
    }
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
    Q_EMIT removalAsked(days, int(files.size()), bytes);
}

void RecordingsHousekeeping::remove(int days)
{
    // The lambda captures nothing: its arguments live in the coroutine's frame, whereas captures
    // would vanish with the temporary lambda at the first suspension.
    detach([](QPointer<RecordingsHousekeeping> self, int olderThan) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto removing = self->removeOlderThan(olderThan);
        co_await removing;
    }(this, days));
}

QCoro::Task<int> RecordingsHousekeeping::removeOlderThan(int days)
{
    QPointer<RecordingsHousekeeping> guard(this);
    const QStringList files = removable(days, QDateTime::currentMSecsSinceEpoch());
    struct Gone
    {
        int files = 0;
        qint64 bytes = 0;
    };
    // The worker gets its own copy of the list and touches no member, so it finishes even if this
    // object goes away.
    auto removing = QtConcurrent::run([files] {
        Gone gone;
        for (const QString &file : files) {
            // Read before the removal, since afterwards there is no file to measure.
            const qint64 size = QFileInfo(file).size();
            if (QFile::remove(file)) {
                ++gone.files;
                gone.bytes += size;
            }
        }
        return gone;
    });
    const Gone gone = co_await removing;
    // With the object gone there is nobody to signal, but the caller still learns the count.
    if (!guard)
        co_return gone.files;
    Q_EMIT removed(gone.files, gone.bytes);
    auto counting = refreshTask();
    co_await counting;
    co_return gone.files;
}

} // namespace voxaly
