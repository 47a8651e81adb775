#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "record_json.h"
#include "secure_model.h"
#include "service_answer.h"
#include "transcript_model.h"

namespace voxaly {

/// From the service's answer to a kept note: the one path that a recording sent as it stops, a
/// recording sent again later and a text sent through a format all take.
class NoteTranscriber
{
public:
    /// What was sent; it decides the id of an answer that has none.
    using Kind = ServiceAnswer::SentAs;

    /// See ServiceAnswer::noteOf.
    static TranscriptModel noteOf(Json object, Kind kind, const std::optional<SecureModel> &format);

    /// What a note gives the clipboard: the summary of a format result, else the transcript,
    /// else the title, each trimmed; empty when it has none of them.
    struct Chosen
    {
        QString text;
        bool formatResult = false;
    };
    static Chosen chosenText(const TranscriptModel &note);

    enum class Outcome {
        Kept,
        /// Nothing readable: not kept, and its recording is not sent again.
        Empty,
        /// Its owner signed in, and out, before their account was known: not kept, and its
        /// recording stays pending.
        OwnerGone,
    };
    /// Keeps @p note for @p owner (see NoteController::currentOwner), who may no longer be
    /// signed in. The ledger row of the recording @p recordingFile (empty for a text) is linked
    /// to the note before the note is stored and settled after it, so that an end of the
    /// process in between neither loses the recording nor turns it into two notes. Throws when
    /// the note could not be stored.
    static QCoro::Task<Outcome> keep(TranscriptModel note, QString owner, QString recordingFile);
};

} // namespace voxaly
