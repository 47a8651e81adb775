/*
 * Sends recordings that have not become notes yet, one after another, and keeps the list that
 * shows them. RecordingLedger holds the lasting state; reload() derives the list in m_model from
 * it, and sendPending() takes its queue from that list and hands entries to send(). A failed
 * attempt ends the pass and plans a later one with a growing pause, while a refusal lets the pass
 * go on. Two sets keep a file from being handled twice at once: the process-wide claims and
 * m_sendingFiles. Signals reach the controller after onStart(), and nothing is listed until both
 * the notes and the ledger are loaded.
 */
#include "controller/pending_recording_controller.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

#include "controller/note_controller.h"
#include "controller/note_transcriber.h"
#include "controller/recorder_controller.h"
#include "core/controller_registry.h"
#include "core/logging.h"
#include "core/task.h"
#include "model/transcript_model.h"
#include "service/app_translation.h"
#include "service/network_repository.h"
#include "service/notification_service.h"
#include "service/preferences_util.h"
#include "service/service_events.h"
#include "utils/common_dialog.h"
#include "utils/common_method.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

const QString kFileMissing = u"The recording's file is missing from the recordings folder."_s;

QString pathOf(const QString &file)
{
    return RecorderController::recordingsFolder() + u'/' + file;
}

// One set for the whole process, apart from any instance, so that a file can be claimed before the
// controller has started; the first reload() then already leaves it out.
QSet<QString> &claimedFiles()
{
    static QSet<QString> files;
    return files;
}

// Looks the controller up without creating it, so that claiming or releasing a file does not start
// it as a side effect.
PendingRecordingController *startedInstance()
{
    auto &registry = ControllerRegistry::instance();
    return registry.isStarted<PendingRecordingController>() ? registry.find<PendingRecordingController>()
                                                            : nullptr;
}

} // namespace

PendingRecordingController::PendingRecordingController()
{
    // Each firing starts one pass; a pass that fails arms the timer again through planAttempt().
    m_attempt.setSingleShot(true);
    connect(&m_attempt, &QTimer::timeout, this, [this] { detach(sendPending()); });
}

PendingRecordingController::~PendingRecordingController() = default;

PendingRecordingController *PendingRecordingController::global()
{
    return ControllerRegistry::instance().ensure<PendingRecordingController>(true);
}

void PendingRecordingController::onStart()
{
    NoteController *notes = NoteController::global();
    connect(notes, &NoteController::loadingChanged, this, &PendingRecordingController::userChanged);
    connect(notes, &NoteController::userIdChanged, this, &PendingRecordingController::userChanged);
    connect(&RecordingLedger::instance(), &RecordingLedger::loaded, this,
            &PendingRecordingController::userChanged);
    // The service answers again: the attempt waiting for that need not wait any longer.
    connect(&NetworkHttp::instance(), &NetworkHttp::serviceAnswered, this, [this] {
        // A pass stops the timer as it begins, so an answer to one of its own requests finds the
        // timer idle and starts nothing here.
        if (m_attempt.isActive()) {
            m_attempt.stop();
            detach(sendPending());
        }
    });
    // The notes and the ledger may have loaded before these connections were made, and no signal
    // would then follow.
    userChanged();
}

// A known user id wins; without one the owner is derived from the session, and with neither it is
// an empty string.
QString PendingRecordingController::ownerOf(const std::optional<QString> &userId)
{
    if (PreferencesUtil::isKnownUserId(userId))
        return *userId;
    const std::optional<QString> session = PreferencesUtil::userSession();
    return session ? NoteController::sessionOwner(*session) : QString();
}

// Tells whether sending the same recording again is pointless. A 404 is final; a 429 is not, being
// in kPassing, and neither is a 503 or a missing status, which fall outside 400 to 499.
bool PendingRecordingController::isFinalRefusal(std::optional<int> status)
{
    if (!status || *status < 400 || *status > 499)
        return false;
    // Signing in again, waiting or sending less often can change these.
    static constexpr int kPassing[] = {401, 403, 408, 410, 423, 425, 429};
    return std::find(std::begin(kPassing), std::end(kPassing), *status) == std::end(kPassing);
}

void PendingRecordingController::claim(const QString &file)
{
    claimedFiles().insert(file);
    if (auto *self = startedInstance())
        self->reload();
}

void PendingRecordingController::release(const QString &file, bool failed)
{
    // The claim goes first, because reload() leaves out files that are still claimed.
    claimedFiles().remove(file);
    if (auto *self = startedInstance())
        self->released(failed);
}

bool PendingRecordingController::isClaimed(const QString &file)
{
    return claimedFiles().contains(file);
}

bool PendingRecordingController::isBusy(const QString &file) const
{
    return isClaimed(file) || m_sendingFiles.contains(file);
}

void PendingRecordingController::released(bool failed)
{
    reload();
    // A running pass plans its own next attempt, and a timer already waiting keeps its time; an
    // attempt is planned here when neither would follow.
    if (failed && !m_passRunning && !m_attempt.isActive()) {
        m_pause = kFirstPause;
        planAttempt();
    }
}

void PendingRecordingController::userChanged()
{
    NoteController *notes = NoteController::global();
    RecordingLedger &ledger = RecordingLedger::instance();
    if (!ledger.isLoaded())
        ledger.startLoading();
    // Returning early loses nothing: the end of either load signals this method again.
    if (notes->loading() || !ledger.isLoaded())
        return;
    const std::optional<QString> user = notes->userId();
    const QString owner = PreferencesUtil::isKnownUserId(user) ? *user : QString();
    // The pause and the waiting attempt belong to the previous owner's failures, so a new owner
    // starts afresh. The transfer has to come before reload(), which asks the ledger for m_owner's
    // entries.
    if (owner != m_owner) {
        m_owner = owner;
        m_sentForOwner = false;
        m_pause = kFirstPause;
        m_attempt.stop();
        // Recordings made before the user was known belong to the user of that sign-in.
        if (const std::optional<QString> session = PreferencesUtil::userSession();
            session && !owner.isEmpty())
            RecordingLedger::instance().transferOwner(NoteController::sessionOwner(*session), owner);
    }
    reload();
    // This method runs at every change of the loading state, so the flag limits it to one pass per
    // owner; later passes come from the timer, a retry or an answering service.
    if (!m_owner.isEmpty() && !m_sentForOwner) {
        m_sentForOwner = true;
        detach(sendPending());
    }
}

void PendingRecordingController::reload()
{
    std::vector<RecordingLedger::Entry> pending;
    NoteController *notes = NoteController::global();
    // The notes tell which linked recordings arrived: only those of the user they belong to.
    if (!m_owner.isEmpty() && notes->userId() == m_owner) {
        for (RecordingLedger::Entry &e : RecordingLedger::instance().entriesOf(m_owner)) {
            if (e.settled || isClaimed(e.file))
                continue;
            if (!QFileInfo::exists(pathOf(e.file))) {
                // A folder not mounted or renamed can come back: kept, and said so, until the
                // user removes it.
                e.failure = kFileMissing;
                // The failure is set on this copy and not in the ledger, so it disappears by
                // itself at the next reload once the file is back.
                pending.push_back(std::move(e));
                continue;
            }
            if (e.noteId && m_sendingFiles.contains(e.file))
                continue; // being kept as a note right now
            if (e.noteId) {
                // Linked but not settled: the end of the process came between the answer and
                // the note's safe keeping, or after it.
                if (notes->noteWithId(*e.noteId)) {
                    // The linked note is in the working copy, so the recording has arrived and
                    // leaves the list.
                    RecordingLedger::instance().settle(e.file);
                    continue;
                }
                // The linked note is not there, so the recording becomes pending again. Both the
                // ledger and this copy lose the link, as sendPending() skips entries that have
                // one.
                RecordingLedger::instance().unlinkNote(e.file);
                e.noteId.reset();
            }
            pending.push_back(std::move(e));
        }
    }
    // Nothing left to send: nothing wakes the process for it.
    if (pending.empty()) {
        m_attempt.stop();
        m_pause = kFirstPause;
    }
    m_model.setEntries(std::move(pending));
}

std::chrono::milliseconds PendingRecordingController::nextPause() const
{
    return m_attempt.isActive() ? std::chrono::milliseconds(m_attempt.remainingTime())
                                : std::chrono::milliseconds(0);
}

// Waits for the current pause and then doubles it for the next time, up to kLongestPause: after a
// wait of 40 s comes one of 80 s, if the limit allows it.
void PendingRecordingController::planAttempt()
{
    qCInfo(lcRecorder) << "Next attempt to send the pending recordings in" << m_pause.count() << "s";
    m_attempt.start(m_pause);
    m_pause = std::min(m_pause * 2, kLongestPause);
}

QCoro::Task<> PendingRecordingController::sendPending()
{
    // Passes never overlap. A call during a pass sets a flag instead, and the running pass then
    // goes round once more with a fresh queue.
    if (m_passRunning) {
        m_passAgain = true;
        co_return;
    }
    QPointer<PendingRecordingController> self(this);
    m_passRunning = true;
    // Clears the flag on every way out, exceptions included; otherwise later calls would wait for
    // a pass that no longer exists. The controller may be gone by then, hence the guarded pointer.
    auto done = qScopeGuard([self] {
        if (self)
            self->m_passRunning = false;
    });
    do {
        m_passAgain = false;
        m_attempt.stop();
        const QString owner = m_owner;
        // A copy, because reload() replaces the model's entries while send() is awaited. It is
        // worked through from the end of the list to its front.
        std::vector<RecordingLedger::Entry> queue = m_model.entries();
        std::reverse(queue.begin(), queue.end());
        bool failed = false;
        for (const RecordingLedger::Entry &listed : queue) {
            // Read again: a retry, a deletion or another user may have come in between.
            const std::optional<RecordingLedger::Entry> e = RecordingLedger::instance().entry(listed.file);
            // An entry with a stored failure was refused and waits for retry() to clear it.
            if (!e || e->owner != owner || e->settled || e->noteId || !e->failure.isEmpty() ||
                isBusy(e->file) || !QFileInfo::exists(pathOf(e->file)))
                continue;
            const Outcome outcome = co_await send(*e);
            if (!self)
                co_return;
            // What stopped this recording, such as no connection, would probably stop the rest
            // too, so they wait for the next attempt. A refusal concerns one recording, and the
            // loop goes on.
            if (outcome == Outcome::Failed) {
                failed = true;
                break;
            }
            // The rest of the queue belongs to the previous owner. The new owner's first pass was
            // requested through m_passAgain while this one ran.
            if (m_owner != owner)
                break;
        }
        if (failed)
            planAttempt();
        else
            m_pause = kFirstPause;
    } while (m_passAgain);
}

// Sends one recording and keeps the answer as a note. Failed means worth trying again later,
// Refused means the pass should move on to the next recording, and Sent means the note is kept.
QCoro::Task<PendingRecordingController::Outcome>
PendingRecordingController::send(RecordingLedger::Entry entry)
{
    QPointer<PendingRecordingController> self(this);
    const QString file = entry.file;
    qCInfo(lcRecorder).noquote() << "Sending the pending recording" << file;
    m_model.setSending(file);
    m_sendingFiles.insert(file);
    // Runs on every way out. The file leaves m_sendingFiles before reload(), which would otherwise
    // pass over a linked entry instead of settling it.
    auto sent = qScopeGuard([self, file] {
        if (!self)
            return;
        self->m_sendingFiles.remove(file);
        self->m_model.setSending(QString());
        self->reload();
    });
    // The reason is stored in the ledger, so it outlasts this pass and keeps later ones from
    // sending the file again.
    const auto refuse = [file](const QString &why) {
        qCWarning(lcRecorder).noquote() << "The service refused" << file << "-" << why;
        RecordingLedger::instance().setFailure(file, why);
        return Outcome::Refused;
    };
    try {
        std::optional<SecureModel> format;
        if (entry.format)
            format = SecureModel::fromJson(*entry.format);
        const QString path = pathOf(file);
        if (!QFileInfo(path).isFile())
            co_return refuse(u"The recording’s file is missing."_s);
        auto sending = NetworkRepository::transcriptExtensionInBackground(
            RecorderController::transcriptionForm(path, format));
        const ServiceResult<Json> answer = co_await sending;
        if (!self)
            co_return Outcome::Failed;
        if (!answer) {
            const ServiceError &error = answer.error();
            // No answer, or one that carries nothing: the next try may do better.
            if (!error.status || error.kind == ServiceError::Kind::BadAnswer)
                co_return Outcome::Failed;
            const int status = *error.status;
            // A success status can still come with an error: the service answered but gave no
            // note, and its message becomes the reason shown.
            if (status >= 200 && status <= 299)
                co_return refuse(error.message.isEmpty() ? u"An unknown error occurred."_s : error.message);
            if (!isFinalRefusal(status))
                co_return Outcome::Failed;
            // Without a message from the service the status stands in: an empty 413 reads "The
            // service refused this recording (HTTP 413)."
            co_return refuse(error.message.isEmpty() ? u"The service refused this recording (HTTP "_s +
                                                           QString::number(status) + u")."_s
                                                     : error.message);
        }
        std::optional<Json> object = RecorderController::noteObjectOf(answer.toOptional());
        if (!object)
            co_return Outcome::Failed;
        TranscriptModel note =
            NoteTranscriber::noteOf(std::move(*object), NoteTranscriber::Kind::Audio, format);
        // The recording's owner's, even when another user signed in while it was sent.
        auto keeping = NoteTranscriber::keep(std::move(note), entry.owner, file);
        switch (co_await keeping) {
        case NoteTranscriber::Outcome::Empty:
            qCWarning(lcRecorder).noquote() << "Nothing readable in" << file;
            co_return Outcome::Refused;
        case NoteTranscriber::Outcome::OwnerGone:
            co_return Outcome::Failed;
        case NoteTranscriber::Outcome::Kept:
            break;
        }
        // Another user may have signed in during the sending; the note is kept for its owner, but
        // the present user is not told about it.
        if (NoteController::global()->isCurrentOwner(entry.owner)) {
            const QString when =
                CommonMethod::formatDateTime(QDateTime::fromMSecsSinceEpoch(entry.createdMs));
            detach(NotificationService::showNotification(
                u"Transcription Complete"_s, u"Your recording of "_s + when + u" is now a note."_s));
        }
        co_return Outcome::Sent;
    } catch (const std::exception &e) {
        // An answer that cannot be read may read next time; a note that could not be kept is
        // not lost while its recording stays pending.
        qCWarning(lcRecorder) << "Could not send a pending recording:" << e.what();
    }
    co_return Outcome::Failed;
}

// Clears the stored failure, then reloads before sending, since the pass takes its queue from the
// model. If a pass is already running, another round follows it.
void PendingRecordingController::retry(const QString &file)
{
    const auto &entries = m_model.entries();
    if (std::none_of(entries.begin(), entries.end(), [&](const auto &e) { return e.file == file; }))
        return;
    RecordingLedger::instance().setFailure(file, QString());
    reload();
    m_pause = kFirstPause;
    detach(sendPending());
}

void PendingRecordingController::confirmRemove(const QString &file)
{
    const auto &entries = m_model.entries();
    if (std::none_of(entries.begin(), entries.end(), [&](const auto &e) { return e.file == file; }))
        return;
    const AppTranslation &tr = AppTranslation::instance();
    DialogOptions options;
    options.showCancelButton = true;
    options.cancelButtonTitle = tr.tr(u"cancel"_s);
    // The answer comes later, when the controller may be gone; remove() also checks again whether
    // the file has become busy meanwhile.
    QPointer<PendingRecordingController> self(this);
    detach(CommonDialog::show(
        tr.tr(u"delete"_s), tr.tr(u"delete_recording_message"_s),
        [self, file] {
            if (self)
                self->remove(file);
        },
        tr.tr(u"delete_recording_title"_s), std::move(options)));
}

void PendingRecordingController::remove(const QString &file)
{
    // pathOf() simply joins folder and name, so a name that is not a plain file name could point
    // outside the recordings folder. A busy file is still in use by its claimant or by send().
    if (!RecordingLedger::isPlainFileName(file) || isBusy(file))
        return;
    const QString path = pathOf(file);
    // A file already missing counts as deleted, which lets the user clear such an entry. If
    // deletion fails, the ledger keeps the entry, so the recording stays listed.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        CommonMethod::showNotice(u"Error"_s, u"Could not delete the recording."_s);
        return;
    }
    RecordingLedger::instance().forget(file);
    reload();
}

} // namespace voxaly
