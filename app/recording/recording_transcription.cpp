#include "recording_transcription.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <cmath>
#include <exception>
#include <stdexcept>

#include "logging.h"
#include "network_repository.h"
#include "note_controller.h"
#include "note_delivery.h"
#include "note_transcriber.h"
#include "notification_service.h"
#include "pending_recording_controller.h"
#include "recording_events.h"
#include "recording_ledger.h"
#include "service_answer.h"
#include "task.h"
#include "transcription_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

/// Waits for the note of @p file and settles the recording: a recording whose note was not kept
/// goes back to the pending ones.
QCoro::Task<> settleRecording(QPointer<RecordingTranscription> self, QString file,
                              std::optional<SecureModel> format,
                              QCoro::Task<std::optional<NoteDelivery::Outcome>> delivered)
{
    const std::optional<NoteDelivery::Outcome> outcome = co_await delivered;
    const bool settled = outcome == NoteDelivery::Outcome::Kept || outcome == NoteDelivery::Outcome::Empty;
    PendingRecordingController::release(file, !settled);
    if (self && outcome == NoteDelivery::Outcome::Kept)
        Q_EMIT self->noteKept(format);
}

} // namespace

RecordingTranscription::RecordingTranscription(QObject *parent) : QObject(parent)
{
}

RecordingTranscription::~RecordingTranscription() = default;

FormData RecordingTranscription::formOf(const QString &path, const std::optional<SecureModel> &format)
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

void RecordingTranscription::begin()
{
    if (m_inFlight.begin())
        Q_EMIT busyChanged();
}

void RecordingTranscription::end()
{
    // Overlapping transcriptions: the work ends with the last of them.
    if (m_inFlight.end())
        Q_EMIT busyChanged();
}

void RecordingTranscription::setUploadProgress(double percent)
{
    if (m_uploadProgress == percent)
        return;
    m_uploadProgress = percent;
    Q_EMIT uploadProgressChanged();
}

QCoro::Task<> RecordingTranscription::transcribe(QString path, std::optional<SecureModel> format)
{
    if (path.isEmpty()) {
        Q_EMIT TranscriptionEvents::instance().refused(u"No audio file to transcribe."_s);
        co_return;
    }
    QPointer<RecordingTranscription> self(this);
    const qint64 startedAt = QDateTime::currentSecsSinceEpoch();
    const QString file = QFileInfo(path).fileName();
    NoteController *notes = NoteController::global();
    const QString requestedBy = notes ? notes->currentOwner() : QString();
    // Unless the answer is handed on to be kept as a note, the recording stays pending and is
    // sent again later.
    auto pending = qScopeGuard([file] { PendingRecordingController::release(file, true); });
    begin();
    setUploadProgress(0.0);
    try {
        // The upload streams the file later, where a failure to read it would pass unnoticed.
        const QFileInfo info(path);
        QFile recording(path);
        if (info.isDir() || !recording.open(QIODevice::ReadOnly)) {
            const QString reason = info.isDir() ? u"it is a folder"_s : recording.errorString();
            throw std::runtime_error(
                QString(u"the recording "_s + info.fileName() + u" cannot be read: "_s + reason)
                    .toStdString());
        }
        recording.close();
        FormData form = formOf(path, format);
        SendProgress onProgress = [self](qint64 sent, qint64 total) {
            // Loopback uploads end with a spurious 0/0 report.
            if (!self || total <= 0)
                return;
            const double percent = double(sent) / double(total) * 100.0;
            if (std::abs(percent - self->uploadProgress()) >= 1.0)
                self->setUploadProgress(percent);
        };
        auto upload = NetworkRepository::instance().transcriptExtension(
            RecordingEvents::instance().screenForUpload(), std::move(form), std::move(onProgress));
        const ServiceResult<Json> answer = co_await upload;
        if (!self)
            co_return;
        std::optional<Json> object = ServiceAnswer::noteObjectOf(answer.toOptional());
        if (!object) {
            Q_EMIT TranscriptionEvents::instance().answeredWithoutNote();
            end();
            co_return;
        }
        pending.dismiss();
        // The recording's owner, which the list may have learnt since it started; the answer is
        // theirs whoever is signed in by now.
        const std::optional<RecordingLedger::Entry> listed = RecordingLedger::instance().entry(file);
        const QString owner = listed ? listed->owner : requestedBy;
        NoteDelivery::Keep keep = [file](TranscriptModel note, QString noteOwner) {
            return NoteTranscriber::keep(std::move(note), std::move(noteOwner), file);
        };
        auto delivered = NoteDelivery::deliver(std::move(*object), ServiceAnswer::SentAs::Audio, format,
                                               owner, std::nullopt, std::move(keep));
        auto handled = settleRecording(self, file, format, std::move(delivered));
        // Processing ends once the note is stored, so nothing that follows the end (a quit, the
        // next recording, the list) finds it missing.
        auto ready = NotificationService::inform(u"Transcription Complete"_s,
                                                 u"Your transcription is ready."_s, startedAt);
        co_await ready;
        co_await handled;
        if (self)
            end();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcRecorder) << "Transcription request failed:" << e.what();
        end();
        Q_EMIT TranscriptionEvents::instance().requestFailed(errorText(e));
    }
}

} // namespace voxaly
