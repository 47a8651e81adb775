/*
 * Turns a service answer into a stored note within one coroutine. The answer is parsed, its text
 * is chosen, the clipboard and a notification are served if the owner's session is the current
 * one, and the caller's keep function then decides the note's fate. Standard exceptions on that
 * path end in an error notification and an empty optional, which is how a caller tells failure
 * from an Outcome. keepText fits the role of the keep function and judges emptiness by the same
 * choice of text.
 */
#include "note_delivery.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>

#include <exception>
#include <stdexcept>

#include "logging.h"
#include "note_controller.h"
#include "notification_service.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

QString trimmedText(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

NoteDelivery::Chosen NoteDelivery::chosenText(const TranscriptModel &note)
{
    // A summary counts only together with a format, and only when it is not blank. With a format,
    // summary "  " and text " hi ", the result is "hi" and formatResult is false.
    const QString summary = trimmedText(note.summary);
    if (note.format && !summary.isEmpty())
        return {summary, true};
    const QString transcript = trimmedText(note.text);
    return {transcript.isEmpty() ? note.title.trimmed() : transcript, false};
}

QCoro::Task<NoteDelivery::Outcome> NoteDelivery::keepText(TranscriptModel note, QString owner)
{
    if (chosenText(note).text.isEmpty())
        co_return Outcome::Empty;
    QPointer<NoteController> notes = NoteController::global();
    if (!notes)
        throw std::runtime_error("the note store is not available");
    auto stored = notes->addNoteFor(std::move(note), owner);
    // co_await binds tighter than ?:, so the store's answer is awaited first and then picks the
    // outcome.
    co_return co_await stored ? Outcome::Kept : Outcome::OwnerGone;
}

QCoro::Task<std::optional<NoteDelivery::Outcome>>
NoteDelivery::deliver(Json object, ServiceAnswer::SentAs kind, std::optional<SecureModel> format,
                      QString owner, std::optional<qint64> notificationId, Keep keep)
{
    const qint64 failureId = notificationId.value_or(QDateTime::currentSecsSinceEpoch());
    // co_await is not allowed inside a catch handler, so the message is carried out of it and the
    // notification is sent after the try block.
    std::optional<QString> failure;
    try {
        TranscriptModel note = ServiceAnswer::noteOf(std::move(object), kind, format);
        const Chosen chosen = chosenText(note);
        NoteController *notes = NoteController::global();
        // Someone else may have signed in since: what was said is never theirs to see.
        const bool ownersSession = notes && notes->isCurrentOwner(owner);
        if (!chosen.text.isEmpty() && ownersSession) {
            QGuiApplication::clipboard()->setText(chosen.text);
            if (chosen.formatResult) {
                const QString formatTitle = note.format->titleText();
                const QString body = u"Your "_s +
                                     (formatTitle.isEmpty() ? u"Selected format"_s : formatTitle) +
                                     u" is ready"_s;
                auto ready = NotificationService::inform(u"Format Ready"_s, body);
                co_await ready;
            } else {
                auto copied =
                    NotificationService::inform(u"Transcription Complete"_s, u"Copied to clipboard."_s);
                co_await copied;
            }
        }
        // Runs for an empty note or another session too, as keep decides between the outcomes. The
        // note is moved away here, so whatever reads it, such as the format title, has to come
        // earlier.
        auto keeping = keep(std::move(note), owner);
        const Outcome outcome = co_await keeping;
        switch (outcome) {
        case Outcome::Empty:
            if (ownersSession) {
                auto nothing = NotificationService::inform(u"No Transcript"_s,
                                                           u"No readable content found."_s, failureId);
                co_await nothing;
            }
            break;
        case Outcome::OwnerGone:
            qCInfo(lcRecorder)
                << "The answer came after its owner's sign-in ended; the recording stays pending";
            break;
        case Outcome::Kept:
            break;
        }
        co_return outcome;
    } catch (const std::exception &e) {
        qCWarning(lcRecorder) << "Could not keep the transcription:" << e.what();
        failure = u"Something went wrong: "_s + errorText(e);
    }
    auto failed = NotificationService::inform(u"Error"_s, *failure, failureId);
    co_await failed;
    co_return std::nullopt;
}

} // namespace voxaly
