// The transcription side of RecorderController: the format the next request applies, and the
// requests themselves, which RecordingTranscription (a recording) and FormatRun (a text) make.

#include "recorder_controller.h"

#include "qml_value.h"
#include "service_answer.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

std::optional<Json> RecorderController::noteObjectOf(const std::optional<Json> &answer)
{
    return ServiceAnswer::noteObjectOf(answer);
}

void RecorderController::setSelectedFormat(std::optional<SecureModel> format)
{
    // Compared before the move below replaces the old value. Two empty selections count as equal;
    // two present ones are compared by their JSON, so a format edited under the same id still
    // signals.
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
    return RecordingTranscription::formOf(path, format);
}

// Compares ids only. If the request used format A and the user has since picked B, B stays; if the
// selection is already empty, nothing is signalled.
void RecorderController::clearSelectedFormatAfter(const std::optional<SecureModel> &used)
{
    // A format chosen meanwhile for a later request stays selected.
    if (m_selectedFormat.has_value() == used.has_value() && (!used || m_selectedFormat->id == used->id))
        setSelectedFormat(std::nullopt);
}

void RecorderController::updateProcessing()
{
    // The signal marks the edges of the combined state: a text request that ends while an upload
    // still runs leaves it true and emits nothing.
    const bool processing = m_transcription.isBusy() || m_formatRun.isRunning();
    if (m_isProcessing == processing)
        return;
    m_isProcessing = processing;
    Q_EMIT isProcessingChanged();
}

void RecorderController::transcribeText(const QString &text)
{
    detach(transcriptExtensionFormat(text));
}

QCoro::Task<> RecorderController::transcriptNote()
{
    // Both arguments are taken by value, so a recording started or a format chosen during the
    // upload does not change this request.
    return m_transcription.transcribe(m_recordingPath, m_selectedFormat);
}

QCoro::Task<> RecorderController::transcriptExtensionFormat(QString text)
{
    return m_formatRun.run(std::move(text), m_selectedFormat);
}

} // namespace voxaly
