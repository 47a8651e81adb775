#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

#include <memory>

namespace voxaly {

/// What a recording is made with; passed unchanged on every start.
struct RecordConfig
{
    enum class Encoder { AacLc };
    Encoder encoder = Encoder::AacLc;
    int bitRate = 128000;
    int sampleRate = 48000;
    int numChannels = 1;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
    /// The input to record from, as the platform names it; empty or not connected: the
    /// system's default input.
    QString deviceId;
};

/// The answer of the system when the microphone is asked for.
enum class MicrophonePermission { Granted, Denied, PermanentlyDenied, Restricted, Limited, Provisional };

/// The audio recorder facility: capture from a microphone into a compressed file,
/// with level metering. All calls are made on the thread that created the handle.
class AudioRecorder
{
public:
    virtual ~AudioRecorder() = default;

    /// A new handle of the platform's recorder.
    static std::unique_ptr<AudioRecorder> create();

    /// Whether the microphone may be used now.
    virtual QCoro::Task<bool> hasPermission() = 0;
    /// Asks the system for the microphone, prompting the first time where the system does.
    virtual QCoro::Task<MicrophonePermission> requestPermission() = 0;

    /// Creates or overwrites @p path and captures into it; capture runs when this returns.
    /// Throws std::runtime_error on failure.
    virtual QCoro::Task<> start(RecordConfig config, QString path) = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> resume() = 0;
    /// Ends the recording; the file is complete when this returns. Its path, or empty when
    /// nothing was recording.
    virtual QCoro::Task<QString> stop() = 0;
    /// The current input level in dBFS: 0 at full scale, down to -160 for silence.
    virtual QCoro::Task<double> currentLevel() = 0;

    virtual bool isRecording() const = 0;
    virtual bool isPaused() const = 0;

    /// Called once, on the handle's thread and never from within another call, when capture
    /// ends by itself while recording: the input was unplugged or failed. @p why says so in
    /// the user's words. What was captured up to then is kept; stop() completes the file.
    virtual void setInterruptionHandler(std::function<void(QString why)> handler) = 0;

    static constexpr double SilenceDb = -160.0;
};

} // namespace voxaly
