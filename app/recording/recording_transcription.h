#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

#include "network_http.h"
#include "overlap_count.h"
#include "secure_model.h"

namespace voxaly {

/// The transcription of a finished recording: the upload with its progress, the answer turned
/// into a note (NoteTranscriber), the clipboard and the notifications. A recording whose note is
/// not kept stays pending, to be sent again later. Transcriptions may overlap.
class RecordingTranscription : public QObject
{
    Q_OBJECT
public:
    explicit RecordingTranscription(QObject *parent = nullptr);
    ~RecordingTranscription() override;

    /// Uploads the recording @p path with @p format and keeps the answer as a note of the
    /// recording's owner. Failures are reported through TranscriptionEvents.
    QCoro::Task<> transcribe(QString path, std::optional<SecureModel> format);

    /// The upload form of a recording, fields in the order the service reads them.
    static FormData formOf(const QString &path, const std::optional<SecureModel> &format);

    /// A transcription is under way.
    bool isBusy() const { return m_inFlight.running(); }
    /// Percentage (0 to 100) of the running upload.
    double uploadProgress() const { return m_uploadProgress; }

Q_SIGNALS:
    void busyChanged();
    void uploadProgressChanged();
    /// The answer to a recording sent with @p format was kept as a note.
    void noteKept(const std::optional<voxaly::SecureModel> &format);

private:
    void begin();
    void end();
    void setUploadProgress(double percent);

    OverlapCount m_inFlight;
    double m_uploadProgress = 0.0;
};

} // namespace voxaly
