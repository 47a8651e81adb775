/*
 * Moves notes between NoteController and the disk: single exports, a folder of Markdown and audio
 * files, and an archive that can be written and read back. The actions are coroutines that leave
 * file writing to worker threads, wait for it and report through done or failed. The controller
 * may be destroyed during a wait, so a QPointer is checked afterwards, before a member or signal
 * is touched. The three long actions hold busy through a scope guard. A backup and a restore must
 * agree on entry names and on which note ids are plain, because the restore refuses an archive
 * with an unknown entry.
 */
#include "take_out_controller.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtConcurrent>

#include <map>

#include "controller_registry.h"
#include "logging.h"
#include "note_audio.h"
#include "note_controller.h"
#include "note_export.h"
#include "preference_store.h"
#include "storage.h"
#include "stored_shortcuts.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

// Takes both arguments by value and moves them into the job, so the worker thread never depends on
// the caller's variables. QSaveFile writes to a temporary file and puts it in place on commit, so
// a failed write leaves an older file at the path as it was.
QFuture<bool> writeFileLater(QString path, QByteArray bytes)
{
    return QtConcurrent::run([path = std::move(path), bytes = std::move(bytes)] {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(bytes);
        // A write that failed above makes commit return false, so this one result covers both
        // steps.
        return out.commit();
    });
}

// Gives the time by which a restore decides which copy of a note is newer. A note without a valid
// date gives 0, so an undated backup note does not replace a local one dated after 1970.
qint64 stampOf(const TranscriptModel &note)
{
    const auto &when = note.updatedAt ? note.updatedAt : note.createdAt;
    return when && when->isValid() ? when->toMicrosSinceEpoch() : 0;
}

// Builds the entry name that restoreArchive takes apart again: id "ab12" becomes "audio/ab12.m4a".
// Change both places together.
QString audioEntryOf(const QString &id)
{
    return u"audio/"_s + id + u".m4a"_s;
}

const QString kNotesEntry = u"notes.json"_s;
const QString kShortcutsEntry = u"shortcuts.json"_s;

} // namespace

TakeOutController *TakeOutController::global()
{
    return ControllerRegistry::instance().ensure<TakeOutController>(true);
}

void TakeOutController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<bool> TakeOutController::exportNote(QString id, QString path)
{
    const auto note = NoteController::global()->noteWithId(id);
    if (!note) {
        Q_EMIT failed(u"Export"_s, u"The note is gone"_s);
        co_return false;
    }
    QPointer<TakeOutController> guard(this);
    // The Markdown is made here, before the wait, so the worker gets finished bytes and never
    // reads the note.
    auto writing = writeFileLater(path, NoteExport::markdownOf(*note).toUtf8());
    const bool wrote = co_await writing;
    if (!guard)
        co_return false;
    if (!wrote) {
        Q_EMIT failed(u"Export"_s, u"Could not write "_s + QFileInfo(path).fileName());
        co_return false;
    }
    Q_EMIT done(u"Exported"_s, u"Saved as "_s + QFileInfo(path).fileName());
    co_return true;
}

QCoro::Task<bool> TakeOutController::saveAudio(QString id, QString path)
{
    const auto note = NoteController::global()->noteWithId(id);
    if (!note) {
        Q_EMIT failed(u"Save audio"_s, u"The note is gone"_s);
        co_return false;
    }
    QPointer<TakeOutController> guard(this);
    auto fetching = NoteAudio::bytesOf(*note);
    const std::optional<QByteArray> audio = co_await fetching;
    if (!guard)
        co_return false;
    // An empty optional means the audio could not be read; nothing has been written at the path by
    // then.
    if (!audio) {
        Q_EMIT failed(u"Save audio"_s, u"This note's audio could not be read"_s);
        co_return false;
    }
    auto writing = writeFileLater(path, *audio);
    const bool wrote = co_await writing;
    if (!guard)
        co_return false;
    if (!wrote) {
        Q_EMIT failed(u"Save audio"_s, u"Could not write "_s + QFileInfo(path).fileName());
        co_return false;
    }
    Q_EMIT done(u"Audio saved"_s, u"Saved as "_s + QFileInfo(path).fileName());
    co_return true;
}

QCoro::Task<bool> TakeOutController::exportAll(QString folder)
{
    QPointer<TakeOutController> guard(this);
    setBusy(true);
    // Runs on every way out, early returns and exceptions included. It holds the QPointer rather
    // than this, because the coroutine can end after the controller is gone.
    auto idle = qScopeGuard([guard] {
        if (guard)
            guard->setBusy(false);
    });
    // Every note, not only the pages of a load still under way.
    auto loaded = NoteController::global()->fullyLoaded();
    co_await loaded;
    if (!guard)
        co_return false;
    // mkpath also succeeds when the folder is already there, so exporting into an existing folder
    // is allowed.
    if (!QDir().mkpath(folder)) {
        Q_EMIT failed(u"Export"_s, u"Could not make the folder"_s);
        co_return false;
    }
    // Names already there count as taken: an export never overwrites a file.
    QSet<QString> taken;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        taken.insert(name.toCaseFolded());
    const auto notes = NoteController::global()->userNotes();
    int written = 0;
    int failures = 0;
    for (const auto &note : notes) {
        QString markdown = NoteExport::uniqueFileName(note->title, u".md"_s, taken);
        // Cuts off the three characters of ".md", so that the audio can share the name: "Plan.md"
        // gives "Plan" and then "Plan.m4a".
        const QString base = markdown.chopped(3);
        auto writing = writeFileLater(folder + u'/' + markdown, NoteExport::markdownOf(*note).toUtf8());
        const bool wrote = co_await writing;
        if (!guard)
            co_return false;
        // Only Markdown files count as written, while failures counts Markdown and audio files
        // alike. The audio is still tried when the Markdown failed.
        wrote ? ++written : ++failures;
        auto fetching = NoteAudio::bytesOf(*note);
        const std::optional<QByteArray> audio = co_await fetching;
        if (!guard)
            co_return false;
        // A note whose audio cannot be had is not a failure; its Markdown stands alone.
        if (!audio)
            continue;
        QString audioName = base + u".m4a"_s;
        // The audio keeps the note's own base name when that is free, and gets another only when a
        // file such as "plan.m4a" already holds it.
        if (taken.contains(audioName.toCaseFolded()))
            audioName = NoteExport::uniqueFileName(base, u".m4a"_s, taken);
        else
            taken.insert(audioName.toCaseFolded());
        auto saving = writeFileLater(folder + u'/' + audioName, *audio);
        if (!co_await saving)
            ++failures;
        if (!guard)
            co_return false;
    }
    // One failed file makes the whole export report failure, but the files already written stay in
    // the folder. With three notes and one failed audio file, the message speaks of 1 file.
    if (failures > 0) {
        Q_EMIT failed(u"Export"_s, QString::number(failures) + u" files could not be written"_s);
        co_return false;
    }
    Q_EMIT done(u"Exported"_s, QString::number(written) + u" notes exported"_s);
    co_return true;
}

QCoro::Task<bool> TakeOutController::backUp(QString path)
{
    QPointer<TakeOutController> guard(this);
    setBusy(true);
    auto idle = qScopeGuard([guard] {
        if (guard)
            guard->setBusy(false);
    });
    // Every note, not only the pages of a load still under way.
    auto loaded = NoteController::global()->fullyLoaded();
    co_await loaded;
    if (!guard)
        co_return false;
    NoteController *notes = NoteController::global();
    const auto all = notes->userNotes();
    Json list = Json::array();
    std::vector<NoteArchive::File> files;
    for (const auto &note : all)
        list.push_back(note->toJson());
    files.push_back({kNotesEntry, QByteArray::fromStdString(list.dump(1))});
    // Bindings that cannot be read do not stop the backup: the entry is left out, and a restore of
    // that archive then leaves the stored bindings alone.
    try {
        const auto bindings =
            StoredShortcuts::bindingsOf(PreferenceStore::getString(kShortcutsKey), notes->userIdText());
        if (bindings) {
            Json shortcuts = Json::array();
            for (const ShortcutModel &binding : *bindings)
                shortcuts.push_back(binding.toJson());
            files.push_back({kShortcutsEntry, QByteArray::fromStdString(shortcuts.dump(1))});
        }
    } catch (const std::exception &e) {
        qCWarning(lcNotes).noquote() << "Backup without shortcut bindings:" << errorText(e);
    }
    QSet<QString> withAudio;
    for (const auto &note : all) {
        // The restore applies the same id check and refuses the whole archive over a name that
        // fails it, so such a note is backed up without its audio. The set keeps a repeated id
        // from adding a second entry of the same name.
        if (!NoteAudio::isPlainId(note->id) || withAudio.contains(note->id))
            continue;
        auto fetching = NoteAudio::bytesOf(*note);
        std::optional<QByteArray> audio = co_await fetching;
        if (!guard)
            co_return false;
        if (audio) {
            files.push_back({audioEntryOf(note->id), std::move(*audio)});
            withAudio.insert(note->id);
        }
    }
    // The list of files is moved into the job, but the path is copied because the failure message
    // below still needs it. Packing and writing both happen on the worker thread.
    auto packing = QtConcurrent::run([files = std::move(files), path] {
        const auto archive = NoteArchive::write(files);
        if (!archive)
            return false;
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(*archive);
        return out.commit();
    });
    const bool packed = co_await packing;
    if (!guard)
        co_return false;
    if (!packed) {
        Q_EMIT failed(u"Back up"_s, u"Could not write "_s + QFileInfo(path).fileName());
        co_return false;
    }
    Q_EMIT done(u"Backed up"_s, QString::number(all.size()) + u" notes backed up"_s);
    co_return true;
}

QCoro::Task<std::optional<TakeOutController::Restored>> TakeOutController::restore(QString path)
{
    QPointer<TakeOutController> guard(this);
    setBusy(true);
    auto idle = qScopeGuard([guard] {
        if (guard)
            guard->setBusy(false);
    });
    // The work is in a separate coroutine so that busy stays true until its last step, whichever
    // return it takes.
    auto restoring = restoreArchive(std::move(path));
    co_return co_await restoring;
}

QCoro::Task<std::optional<TakeOutController::Restored>> TakeOutController::restoreArchive(QString path)
{
    QPointer<TakeOutController> guard(this);
    // The worker gets its own copy of the limits and so does not read a member from another
    // thread.
    const NoteArchive::Limits limits = m_limits;
    auto reading = QtConcurrent::run([path, limits] {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return NoteArchive::Read{{}, u"The file cannot be read"_s};
        // Checked before readAll, so an oversized file is never loaded into memory. The allowance
        // beyond the content is 1024 bytes for each permitted file and two more: with a limit of
        // 10 files, 12 * 1024 = 12288 bytes.
        if (in.size() > limits.totalBytes + qint64(limits.files + 2) * 1024)
            return NoteArchive::Read{{}, u"The archive is too large"_s};
        return NoteArchive::read(in.readAll(), limits);
    });
    NoteArchive::Read read = co_await reading;
    if (!guard)
        co_return std::nullopt;
    // Captures this, which holds because no wait lies between the guard check above and its last
    // use.
    auto refuse = [this](const QString &why) {
        Q_EMIT failed(u"Restore"_s, why + u"; nothing was changed"_s);
        return std::optional<Restored>();
    };
    if (!read.error.isEmpty())
        co_return refuse(read.error);

    // Everything is read and checked before anything changes.
    std::vector<TranscriptModel> backed;
    // Empty means the archive has no shortcuts entry; an entry with an empty list is a value, and
    // is restored as no bindings.
    std::optional<QList<ShortcutModel>> shortcuts;
    std::map<QString, QByteArray> audio;
    bool sawNotes = false;
    try {
        for (NoteArchive::File &file : read.files) {
            if (file.name == kNotesEntry) {
                const Json list = Json::parse(file.data.toStdString());
                if (!list.is_array())
                    throw RecordError("notes.json is not a list");
                for (const Json &item : list)
                    backed.push_back(TranscriptModel::fromJson(record::requireObject(item, "note")));
                sawNotes = true;
            } else if (file.name == kShortcutsEntry) {
                const Json list = Json::parse(file.data.toStdString());
                if (!list.is_array())
                    throw RecordError("shortcuts.json is not a list");
                QList<ShortcutModel> bindings;
                for (const Json &item : list)
                    bindings.push_back(ShortcutModel::fromJson(record::requireObject(item, "binding")));
                shortcuts = std::move(bindings);
            } else if (file.name.startsWith(u"audio/"_s) && file.name.endsWith(u".m4a"_s) &&
                       NoteAudio::isPlainId(file.name.mid(6).chopped(4))) {
                // Drops the six characters of "audio/" and the four of ".m4a", so "audio/ab12.m4a"
                // is filed under "ab12".
                audio[file.name.mid(6).chopped(4)] = std::move(file.data);
            } else {
                throw RecordError("unknown file " + file.name.toStdString());
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcNotes).noquote() << "Refused a backup:" << errorText(e);
        co_return refuse(u"The archive is not a backup of this program"_s);
    }
    // This asks for the entry, not for notes in it: a notes.json with an empty list passes.
    if (!sawNotes)
        co_return refuse(u"The archive holds no notes"_s);

    // Every note, not only the pages of a load still under way.
    auto loaded = NoteController::global()->fullyLoaded();
    // With part of the notes still to load, noteWithId would miss one that exists, and it would be
    // added again.
    co_await loaded;
    if (!guard)
        co_return std::nullopt;
    NoteController *notes = NoteController::global();
    // Read once, so the audio and the bindings below go to the same user, whatever happens during
    // the waits.
    const QString owner = notes->userIdText();
    Restored restored;
    QSet<QString> seen;
    try {
        for (TranscriptModel &note : backed) {
            // The first copy of a repeated id wins. The set also holds notes that were kept, so
            // their audio can still be filled in below.
            if (seen.contains(note.id))
                continue;
            seen.insert(note.id);
            const auto local = notes->noteWithId(note.id);
            if (!local) {
                auto adding = notes->addNote(note);
                co_await adding;
                ++restored.added;
            } else if (stampOf(note) > stampOf(*local)) {
                // The note keeps its local owner, whatever user id the backup carries.
                note.userId = local->userId;
                auto updating = notes->updateNote(note);
                co_await updating;
                ++restored.updated;
            } else {
                ++restored.kept;
            }
            if (!guard)
                co_return std::nullopt;
        }
    } catch (const std::exception &e) {
        // The exception can arrive after a wait in which the controller was destroyed. Notes added
        // or updated before it stay so.
        if (guard)
            Q_EMIT failed(u"Restore"_s, errorText(e));
        co_return std::nullopt;
    }
    for (auto &[id, bytes] : audio) {
        // Audio that belongs to no note in the backup is dropped.
        if (!seen.contains(id))
            continue;
        const QString kept = NoteAudio::keptPathOf(owner, id);
        // Audio already kept is not overwritten, and the folder is only made when there is a file
        // to put in it.
        if (QFileInfo::exists(kept) || !Storage::makePrivateFolder(NoteAudio::keptFolder(owner)))
            continue;
        auto writing = writeFileLater(kept, std::move(bytes));
        // A failed audio write does not fail the restore; it is just not counted.
        if (co_await writing)
            ++restored.audio;
        if (!guard)
            co_return std::nullopt;
    }
    // Without a user id there is nobody to store the bindings for.
    if (shortcuts && !owner.isEmpty()) {
        const QString stored =
            StoredShortcuts::withBindings(PreferenceStore::getString(kShortcutsKey), owner, *shortcuts);
        if (PreferenceStore::setString(kShortcutsKey, stored))
            Q_EMIT shortcutsRestored();
    }
    Q_EMIT done(u"Restored"_s, QString::number(restored.added) + u" notes restored, "_s +
                                   QString::number(restored.updated) + u" updated"_s);
    co_return restored;
}

} // namespace voxaly
