#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

#include "record_json.h"
#include "secure_model.h"
#include "service_answer.h"
#include "transcript_model.h"

namespace voxaly {

/// What becomes of a note the service answered with, for a recording and for a text sent through
/// a format alike: the clipboard and the notifications for its owner's session, then keeping it.
class NoteDelivery
{
public:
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
    /// Keeps a note for its owner; throws when it could not be stored.
    using Keep = std::function<QCoro::Task<Outcome>(TranscriptModel note, QString owner)>;

    /// Keeps a note of a text for @p owner (see NoteController::currentOwner), who may no
    /// longer be signed in. Throws when the note could not be stored.
    static QCoro::Task<Outcome> keepText(TranscriptModel note, QString owner);

    /// Turns the answer @p object to what was sent as @p kind through @p format into a note,
    /// tells @p owner's session (the clipboard, a notification replacing @p notificationId when
    /// given) and keeps it with @p keep. Any failure is notified; then there is no outcome.
    static QCoro::Task<std::optional<Outcome>> deliver(Json object, ServiceAnswer::SentAs kind,
                                                       std::optional<SecureModel> format, QString owner,
                                                       std::optional<qint64> notificationId, Keep keep);
};

} // namespace voxaly
