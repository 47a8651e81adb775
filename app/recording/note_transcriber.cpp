#include "note_transcriber.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <stdexcept>
#include <string>

#include "note_controller.h"
#include "recording_ledger.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// How long storing a note waits for its recording's link to reach the disk. Past it the note
/// is stored anyway: a recording sent twice after a crash is better than a note lost.
constexpr std::chrono::seconds kLinkWait(3);

const QString kNothingReadable = u"No readable content found."_s;

} // namespace

TranscriptModel NoteTranscriber::noteOf(Json object, Kind kind, const std::optional<SecureModel> &format)
{
    return ServiceAnswer::noteOf(std::move(object), kind, format);
}

NoteTranscriber::Chosen NoteTranscriber::chosenText(const TranscriptModel &note)
{
    return NoteDelivery::chosenText(note);
}

QCoro::Task<NoteTranscriber::Outcome> NoteTranscriber::keep(TranscriptModel note, QString owner,
                                                            QString recordingFile)
{
    RecordingLedger &ledger = RecordingLedger::instance();
    const bool recording = !recordingFile.isEmpty();
    if (chosenText(note).text.isEmpty()) {
        // Sending it again would give the same.
        if (recording)
            ledger.setFailure(recordingFile, kNothingReadable);
        co_return Outcome::Empty;
    }
    QPointer<NoteController> notes = NoteController::global();
    if (!notes)
        throw std::runtime_error("the note store is not available");
    if (recording) {
        ledger.linkNote(recordingFile, note.id);
        auto linked = ledger.flushed(kLinkWait);
        co_await linked;
        if (!notes)
            throw std::runtime_error("the note store is not available");
    }
    auto stored = notes->addNoteFor(std::move(note), owner);
    if (!co_await stored) {
        if (recording)
            ledger.unlinkNote(recordingFile);
        co_return Outcome::OwnerGone;
    }
    if (recording)
        ledger.settle(recordingFile);
    co_return Outcome::Kept;
}

} // namespace voxaly
