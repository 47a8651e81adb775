// The transcription half of RecorderController: the audio and text requests and what becomes
// of their answers (clipboard, notification, stored note).

#include "recorder_controller.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

#include <cmath>
#include <exception>
#include <stdexcept>

#include "common_method.h"
#include "logging.h"
#include "navigator.h"
#include "network_repository.h"
#include "note_controller.h"
#include "note_transcriber.h"
#include "notification_service.h"
#include "pending_recording_controller.h"
#include "qml_value.h"
#include "recording_ledger.h"
#include "service_answer.h"
#include "task.h"
#include "transcript_model.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

const QString kHomeScreen = u"MainHomeScreen"_s;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

std::optional<Json> RecorderController::noteObjectOf(const std::optional<Json> &answer)
{
    return ServiceAnswer::noteObjectOf(answer);
}

namespace {

/// The note object of @p answer; without one the user is back on the home screen.
std::optional<Json> noteOrHome(const std::optional<Json> &answer)
{
    std::optional<Json> object = RecorderController::noteObjectOf(answer);
    if (!object)
        Navigator::instance().replaceAll(kHomeScreen);
    return object;
}

} // namespace

void RecorderController::setSelectedFormat(std::optional<SecureModel> format)
{
    const bool same = format.has_value() == m_selectedFormat.has_value() &&
                      (!format || format->toJson() == m_selectedFormat->toJson());
    m_selectedFormat = std::move(format);
    if (!same)
        Q_EMIT selectedFormatChanged();
}

QVariant RecorderController::selectedFormatJson() const
{
    return qmlvalue::forQml(this, m_selectedFormat ? m_selectedFormat->toJson() : Json::object());
}

FormData RecorderController::transcriptionForm(const QString &path, const std::optional<SecureModel> &format)
{
    FormData form;
    form.addFile(u"file"_s, path);
    if (format) {
        form.addField(u"promptsId"_s, SecureModel::textOf(format->id));
        form.addField(u"catIdentifier"_s, SecureModel::textOf(format->catIdentifier));
    }
    form.addField(u"onlyTranscript"_s, format ? u"false"_s : u"true"_s);
    return form;
}

void RecorderController::beginProcessing()
{
    ++m_requestsInFlight;
    setProcessing(true);
}

void RecorderController::endProcessing()
{
    // Overlapping requests: processing ends with the last of them.
    m_requestsInFlight = std::max(0, m_requestsInFlight - 1);
    if (m_requestsInFlight == 0)
        setProcessing(false);
}

void RecorderController::failRequest(const std::exception &e)
{
    qCWarning(lcRecorder) << "Transcription request failed:" << e.what();
    endProcessing();
    Navigator::instance().replaceAll(kHomeScreen);
    CommonMethod::showNotice(u"Error"_s, u"Error during transcription: "_s + errorText(e));
}

void RecorderController::transcribeText(const QString &text)
{
    detach(transcriptExtensionFormat(text));
}

QCoro::Task<> RecorderController::transcriptNote()
{
    if (m_recordingPath.isEmpty()) {
        CommonMethod::showNotice(u"Error"_s, u"No audio file to transcribe."_s);
        co_return;
    }
    QPointer<RecorderController> self(this);
    const qint64 startedAt = nowSeconds();
    const std::optional<SecureModel> format = m_selectedFormat;
    const QString file = QFileInfo(m_recordingPath).fileName();
    const QString requestedBy = NoteController::global()->currentOwner();
    // Unless the answer is handed on to be kept as a note, the recording stays pending and is
    // sent again later.
    auto pending = qScopeGuard([file] { PendingRecordingController::release(file, true); });
    beginProcessing();
    setUploadProgress(0.0);
    try {
        // The upload streams the file later, where a failure to read it would pass unnoticed.
        const QFileInfo info(m_recordingPath);
        QFile recording(m_recordingPath);
        if (info.isDir() || !recording.open(QIODevice::ReadOnly)) {
            const QString reason = info.isDir() ? u"it is a folder"_s : recording.errorString();
            throw std::runtime_error(
                QString(u"the recording "_s + info.fileName() + u" cannot be read: "_s + reason)
                    .toStdString());
        }
        recording.close();
        FormData form = transcriptionForm(m_recordingPath, format);
        SendProgress onProgress = [self](qint64 sent, qint64 total) {
            // Loopback uploads end with a spurious 0/0 report.
            if (!self || total <= 0)
                return;
            const double percent = double(sent) / double(total) * 100.0;
            if (std::abs(percent - self->uploadProgress()) >= 1.0)
                self->setUploadProgress(percent);
        };
        auto upload = NetworkRepository::instance().transcriptExtension(
            Navigator::instance().topId(), std::move(form), std::move(onProgress));
        const ServiceResult<Json> answer = co_await upload;
        if (!self)
            co_return;
        std::optional<Json> object = noteOrHome(answer.toOptional());
        if (!object) {
            endProcessing();
            co_return;
        }
        pending.dismiss();
        // The recording's owner, which the list may have learnt since it started; the answer is
        // theirs whoever is signed in by now.
        const std::optional<RecordingLedger::Entry> listed = RecordingLedger::instance().entry(file);
        const QString owner = listed ? listed->owner : requestedBy;
        // Processing ends once the note is stored, so nothing that follows the end (a quit, the
        // next recording, the list) finds it missing.
        auto handled = _handleTranscriptNoteResponse(std::move(*object), format, std::nullopt, owner, file);
        auto ready = NotificationService::inform(u"Transcription Complete"_s,
                                                 u"Your transcription is ready."_s, startedAt);
        co_await ready;
        co_await handled;
        if (self)
            endProcessing();
    } catch (const std::exception &e) {
        if (self)
            failRequest(e);
    }
}

QCoro::Task<> RecorderController::transcriptExtensionFormat(QString text)
{
    QPointer<RecorderController> self(this);
    const std::optional<SecureModel> format = m_selectedFormat;
    const QString owner = NoteController::global()->currentOwner();
    // Whole seconds, but never the id of another text request still being answered, whose
    // notifications would otherwise replace this one's.
    qint64 notificationId = nowSeconds();
    while (m_textRequestIds.contains(notificationId))
        ++notificationId;
    m_textRequestIds.insert(notificationId);
    auto release = qScopeGuard([self, notificationId] {
        if (!self)
            return;
        self->m_textRequestIds.remove(notificationId);
        if (self->m_processingNotificationId == notificationId)
            self->m_processingNotificationId.reset();
    });
    beginProcessing();
    m_processingNotificationId = notificationId;
    try {
        auto inProgress = NotificationService::inform(u"Summary in progress"_s,
                                                      u"Processing your audio/text..."_s, notificationId);
        co_await inProgress;
        if (!self)
            co_return;
        Json body = Json::object();
        body["text"] = text.toStdString();
        if (format)
            body["format"] = format->toJson();
        auto request = NetworkRepository::instance().transcriptExtensionFormat(Navigator::instance().topId(),
                                                                               std::move(body));
        const ServiceResult<Json> answer = co_await request;
        if (!self)
            co_return;
        if (std::optional<Json> object = noteOrHome(answer.toOptional())) {
            // The note keeps what the user sent, whatever the service echoed.
            (*object)["text"] = text.toStdString();
            if (format)
                (*object)["format"] = format->toJson();
            auto handled = _handleTranscriptNoteResponse(std::move(*object), format, notificationId, owner);
            co_await handled;
        }
        if (self)
            endProcessing();
    } catch (const std::exception &e) {
        if (self)
            failRequest(e);
    }
}

QCoro::Task<> RecorderController::_handleTranscriptNoteResponse(Json object,
                                                                std::optional<SecureModel> format,
                                                                std::optional<qint64> notificationId,
                                                                QString owner, QString recordingFile)
{
    QPointer<RecorderController> self(this);
    // A recording whose note was not kept goes back to the pending ones.
    bool settled = false;
    auto release = qScopeGuard([recordingFile, &settled] {
        if (!recordingFile.isEmpty())
            PendingRecordingController::release(recordingFile, !settled);
    });
    const qint64 failureId = notificationId.value_or(nowSeconds());
    auto finish = [self, notificationId] {
        if (self && notificationId && self->m_processingNotificationId == notificationId)
            self->m_processingNotificationId.reset();
    };
    std::optional<QString> failure;
    try {
        const auto kind =
            recordingFile.isEmpty() ? NoteTranscriber::Kind::Text : NoteTranscriber::Kind::Audio;
        TranscriptModel note = NoteTranscriber::noteOf(std::move(object), kind, format);
        const NoteTranscriber::Chosen chosen = NoteTranscriber::chosenText(note);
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
        auto keeping = NoteTranscriber::keep(std::move(note), owner, recordingFile);
        const NoteTranscriber::Outcome outcome = co_await keeping;
        switch (outcome) {
        case NoteTranscriber::Outcome::Empty:
            settled = true; // nothing to send again
            if (ownersSession) {
                auto nothing = NotificationService::inform(u"No Transcript"_s,
                                                           u"No readable content found."_s, failureId);
                co_await nothing;
            }
            break;
        case NoteTranscriber::Outcome::OwnerGone:
            qCInfo(lcRecorder)
                << "The answer came after its owner's sign-in ended; the recording stays pending";
            break;
        case NoteTranscriber::Outcome::Kept:
            settled = true;
            // A format chosen meanwhile for a later request stays selected.
            if (self && self->m_selectedFormat.has_value() == format.has_value() &&
                (!format || self->m_selectedFormat->id == format->id))
                self->setSelectedFormat(std::nullopt);
            break;
        }
    } catch (const std::exception &e) {
        qCWarning(lcRecorder) << "Could not keep the transcription:" << e.what();
        failure = u"Something went wrong: "_s + errorText(e);
    }
    if (failure) {
        auto failed = NotificationService::inform(u"Error"_s, *failure, failureId);
        co_await failed;
    }
    finish();
}

} // namespace voxaly
