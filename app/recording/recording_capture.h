#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "audio_recorder.h"
#include "level_sample.h"

namespace voxaly {

/// The microphone side of a recording: the platform recorder, the elapsed-time clock (pauses
/// not counted) and the level feed. It follows what it is told and decides nothing: which
/// calls are allowed when is the recorder controller's business.
class RecordingCapture : public QObject
{
    Q_OBJECT
public:
    /// @p recorder is the audio recorder handle; the platform's own when null.
    explicit RecordingCapture(std::unique_ptr<AudioRecorder> recorder = nullptr, QObject *parent = nullptr);
    ~RecordingCapture() override;

    // The recorder calls. Each keeps the recorder alive in its own frame, so that a call in
    // flight finishes even when this object is destroyed meanwhile.
    QCoro::Task<> start(RecordConfig config, QString path);
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    /// The file is complete when this returns.
    QCoro::Task<> stop();

    /// Starts the clock at zero and the level feed.
    void run();
    /// Stops the clock and the feed; the feed gives one more sample, the last level when
    /// @p keepLevel (a pause), else level 0.
    void halt(bool keepLevel);
    /// Goes on with the clock where it stood, and the feed.
    void proceed();

    /// Recorded time in whole seconds since the last run().
    int elapsedSeconds() const { return m_elapsedSeconds; }
    LevelSample currentAmplitude() const { return m_currentAmplitude; }

Q_SIGNALS:
    /// One more second was recorded; @p seconds is the total.
    void secondElapsed(int seconds);
    /// Every sample, 20 a second while the feed runs, and one when it halts.
    void amplitudeSampled(voxaly::LevelSample sample);
    void currentAmplitudeChanged();
    /// Capture ended by itself (the input was unplugged or failed); @p why says so in the
    /// user's words.
    void interrupted(const QString &why);

private:
    QCoro::Task<> sampleLevel();
    void pushSample(LevelSample sample);
    void startClock();

    std::shared_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<QTimer> m_levelTimer;
    std::unique_ptr<QTimer> m_clock;
    int m_elapsedSeconds = 0;
    LevelSample m_currentAmplitude;
};

} // namespace voxaly
