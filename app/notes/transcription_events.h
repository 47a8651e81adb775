#pragma once

#include <QObject>
#include <QString>

namespace voxaly {

/// What the transcription of a recording or of a text through a format reports for the user to
/// see, whoever sent it: the recording presenter (RecordingPresenter) turns it into screens and
/// notices. While none exists, the reports reach nobody.
class TranscriptionEvents : public QObject
{
    Q_OBJECT
public:
    static TranscriptionEvents &instance();

Q_SIGNALS:
    /// A request failed on its way (it could not be sent, or its answer was an error or not
    /// readable); @p reason in the user's words.
    void requestFailed(const QString &reason);
    /// The service answered, but with no note in its answer.
    void answeredWithoutNote();
    /// Nothing was sent: @p message says why.
    void refused(const QString &message);

private:
    TranscriptionEvents() = default;
};

} // namespace voxaly
