#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "note_delivery.h"
#include "record_json.h"
#include "secure_model.h"
#include "service_answer.h"
#include "transcript_model.h"

namespace voxaly {

/// From the service's answer to a kept note of a recording: the one path that a recording sent
/// as it stops and a recording sent again later both take. Its steps are NoteDelivery's, which a
/// text sent through a format takes too, with the recording's ledger row kept in step.
class NoteTranscriber
{
public:
    /// What was sent; it decides the id of an answer that has none.
    using Kind = ServiceAnswer::SentAs;

    /// See ServiceAnswer::noteOf.
    static TranscriptModel noteOf(Json object, Kind kind, const std::optional<SecureModel> &format);

    /// See NoteDelivery::chosenText.
    using Chosen = NoteDelivery::Chosen;
    static Chosen chosenText(const TranscriptModel &note);

    using Outcome = NoteDelivery::Outcome;
    /// Keeps @p note for @p owner (see NoteController::currentOwner), who may no longer be
    /// signed in. The ledger row of the recording @p recordingFile (empty for a text) is linked
    /// to the note before the note is stored and settled after it, so that an end of the
    /// process in between neither loses the recording nor turns it into two notes. Throws when
    /// the note could not be stored.
    static QCoro::Task<Outcome> keep(TranscriptModel note, QString owner, QString recordingFile);
};

} // namespace voxaly
