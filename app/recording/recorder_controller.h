#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "audio_recorder.h"
#include "controller.h"
#include "coroutine_lock.h"
#include "format_run.h"
#include "level_sample.h"
#include "network_http.h"
#include "outcome.h"
#include "recording_capture.h"
#include "recording_transcription.h"
#include "secure_model.h"

namespace voxaly {

/// The microphone recording: file, pause/resume/stop/discard state, clock and live level.
/// The recorder screen, the global shortcuts and the tray all go through this one instance.
class RecorderController : public Controller
{
    Q_OBJECT
    /// @brief Where the recording stands; isRecording and isPaused follow from it.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    /// @brief A recording exists: running or paused.
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    /// @brief The recording exists and is paused.
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    /// @brief A transcription request is in flight: a recording's or a text's.
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    /// @brief Absolute path of the current (after a stop: the last) recording file.
    Q_PROPERTY(QString recordingPath READ recordingPath NOTIFY recordingPathChanged)
    /// @brief Recorded time in whole seconds; pauses are not counted.
    Q_PROPERTY(int recordingDuration READ recordingDuration NOTIFY recordingDurationChanged)
    /// @brief Percentage (0 to 100) of the running audio upload.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadProgressChanged)
    /// @brief The recording files on disk, newest first.
    Q_PROPERTY(QStringList recordings READ recordings NOTIFY recordingsChanged)
    /// @brief The output format the next transcription request applies, in its JSON form (an
    /// object, members in the record's order); an empty object when none is selected.
    Q_PROPERTY(QVariant selectedFormat READ selectedFormatJson NOTIFY selectedFormatChanged)
    /// @brief The most recent microphone level sample.
    Q_PROPERTY(voxaly::LevelSample currentAmplitude READ currentAmplitude NOTIFY currentAmplitudeChanged)
public:
    /// One at a time, in this order for a recording that is made and stopped. The transcription
    /// of a finished recording is not a state of the recorder: the next recording may start
    /// while it runs (see isProcessing).
    enum class State {
        /// No recording.
        Idle,
        /// A start is under way (the microphone asked for, the recorder opened); further starts
        /// wait for it.
        Starting,
        Recording,
        Paused,
        /// A stop or discard is under way with the input still open: the recording still exists.
        Stopping,
        /// The input is closed and the file complete, but the recording is not handed on yet; a
        /// start must wait for the end of this one.
        Finishing,
    };
    Q_ENUM(State)

    /// The transcription that a stop hands the finished file to, and waits for.
    using TranscriptionStep = std::function<QCoro::Task<>(QString path)>;

    /// @p recorder is the audio recorder handle; the platform's own when null.
    explicit RecorderController(std::unique_ptr<AudioRecorder> recorder = nullptr);
    ~RecorderController() override;
    /// The registered instance, registered first when missing; kept for the whole run.
    static RecorderController *global();

    State state() const { return m_state; }
    bool isRecording() const { return hasRecording(m_state); }
    bool isPaused() const { return m_state == State::Paused; }
    bool isProcessing() const { return m_isProcessing; }
    QString recordingPath() const { return m_recordingPath; }
    int recordingDuration() const { return m_recordingDuration; }
    double uploadProgress() const { return m_transcription.uploadProgress(); }
    QStringList recordings() const { return m_recordings; }
    LevelSample currentAmplitude() const { return m_capture.currentAmplitude(); }

    // Each operation tells @p report what it did once it has happened: a start once the
    // recording is being written, a stop once the file is complete (before its note).
    QCoro::Task<> startRecording(OutcomeReport report = {});
    QCoro::Task<> pauseRecording(OutcomeReport report = {});
    QCoro::Task<> resumeRecording(OutcomeReport report = {});
    QCoro::Task<> stopRecording(OutcomeReport report = {});
    /// Ends a recording without sending it: it stays its owner's pending recording (at sign-out).
    QCoro::Task<> keepRecordingForLater();
    QCoro::Task<> discardRecording();
    QCoro::Task<> loadRecordings();

    /// @brief Starts a recording unless one exists; failures are notified.
    Q_INVOKABLE void start();
    /// @brief Pauses a running recording.
    Q_INVOKABLE void pause();
    /// @brief Resumes a paused recording.
    Q_INVOKABLE void resume();
    /// @brief Finishes the recording and has it transcribed.
    Q_INVOKABLE void stop();
    /// @brief Ends the recording and deletes its file, then shows the home screen.
    Q_INVOKABLE void discard();
    /// @brief Refreshes recordings from the disk.
    Q_INVOKABLE void refreshRecordings();

    /// @brief Clock text "mm:ss" with no hours field (6005 s give "100:05").
    Q_INVOKABLE static QString formatDuration(int seconds);

    /// The folder recordings are written to: VoxalyRecordings in the documents folder.
    static QString recordingsFolder();

    /// The file the next transcriptNote uploads; set by every start.
    void setRecordingPath(const QString &path);
    std::optional<SecureModel> selectedFormat() const { return m_selectedFormat; }
    void setSelectedFormat(std::optional<SecureModel> format);
    QVariant selectedFormatJson() const;
    /// The id of the notification of the text request being answered, if one is.
    std::optional<qint64> processingNotificationId() const { return m_formatRun.notificationId(); }

    /// Uploads the last recording and turns the answer into a stored note.
    QCoro::Task<> transcriptNote();
    /// Rewrites @p text through the selected format and stores the result as a note.
    QCoro::Task<> transcriptExtensionFormat(QString text);
    /// @brief Starts transcriptExtensionFormat without waiting for it.
    Q_INVOKABLE void transcribeText(const QString &text);
    /// The service's answer as a note object: an object as it is, a text parsed as JSON (which
    /// must hold an object; a text that does not parse throws), anything else nothing.
    static std::optional<Json> noteObjectOf(const std::optional<Json> &answer);
    /// The upload form of a recording, fields in the order the service reads them.
    static FormData transcriptionForm(const QString &path, const std::optional<SecureModel> &format);

    /// Installs the transcription that stopRecording runs and waits for (transcriptNote unless
    /// replaced).
    void setTranscriptionStep(TranscriptionStep step) { m_transcriptionStep = std::move(step); }

    /// Identifiers of the two hot keys this controller registered itself.
    QStringList ownHotKeyIds() const { return m_hotKeyIds; }

Q_SIGNALS:
    void stateChanged();
    void isRecordingChanged();
    void isPausedChanged();
    void isProcessingChanged();
    void recordingPathChanged();
    void recordingDurationChanged();
    void uploadProgressChanged();
    void recordingsChanged();
    void currentAmplitudeChanged();
    void selectedFormatChanged();
    /// @brief The level feed: every sample, 20 a second while recording; one more on a pause
    /// (the last level again) and on a stop or discard (level 0).
    void amplitudeSampled(voxaly::LevelSample sample);
    /// @brief A stopped recording's file is complete and goes to transcription.
    void recordingFinished(const QString &path);

protected:
    void onStart() override;
    void onStop() override;

private:
    QCoro::Task<> _registerShortcuts();
    QCoro::Task<> switchPause(bool pause, OutcomeReport report);
    /// Tells everyone waiting for the start under way how it went.
    void tellStart(const Outcome &outcome);
    QString _getFilePath();
    /// Stops the recording and sends it (@p send) or leaves it pending; @p why, when given, is
    /// what the "Recording Stopped" notification says instead of the usual.
    QCoro::Task<> endRecording(bool send, QString why, OutcomeReport report = {});
    /// Keeps the selection unless a format was chosen meanwhile for a later request.
    void clearSelectedFormatAfter(const std::optional<SecureModel> &used);
    void updateProcessing();
    void notifyFailure(const QString &title, const QString &body);

    static bool hasRecording(State state)
    {
        return state == State::Recording || state == State::Paused || state == State::Stopping;
    }
    void setState(State state);
    void setRecordingDuration(int seconds);
    void setRecordings(const QStringList &paths);

    RecordingCapture m_capture;
    // Hands the recorder to one state-changing operation at a time, in order of request.
    CoroutineLock m_lock;
    State m_state = State::Idle;
    // Those who asked for the start under way, told how it went.
    std::vector<OutcomeReport> m_startReports;

    QString m_recordingPath;
    int m_recordingDuration = 0;
    QStringList m_recordings;
    RecordingTranscription m_transcription;
    FormatRun m_formatRun;
    // Either of them at work.
    bool m_isProcessing = false;
    TranscriptionStep m_transcriptionStep;
    std::optional<SecureModel> m_selectedFormat;
    QStringList m_hotKeyIds;
};

/// QML's RecorderController: the registered instance, never one of QML's own making.
struct RecorderControllerInQml
{
    Q_GADGET
    QML_FOREIGN(voxaly::RecorderController)
    QML_NAMED_ELEMENT(RecorderController)
    QML_SINGLETON
public:
    static RecorderController *create(QQmlEngine *, QJSEngine *)
    {
        return qmlSingleton(RecorderController::global());
    }
};

} // namespace voxaly
