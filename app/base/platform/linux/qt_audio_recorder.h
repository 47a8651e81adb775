#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QFuture>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

#include "audio_recorder.h"

class QAudioSource;
class QIODevice;

namespace voxaly {

class AacFileWriter;

/// Encodes on its own thread, so the user-interface thread only reads and measures samples.
class EncoderWorker : public QObject
{
    Q_OBJECT
public:
    EncoderWorker();
    ~EncoderWorker() override;
    /// The file writer, made (and the encoder library loaded) on first use. Throws
    /// std::runtime_error when the encoder cannot be loaded.
    AacFileWriter &writer();
    /// The first failure since the file was opened, or empty.
    QString failure;

private:
    std::unique_ptr<AacFileWriter> m_writer;
};

/// The recorder on Qt Multimedia capture and the FFmpeg AAC encoder.
class QtAudioRecorder : public QObject, public AudioRecorder
{
    Q_OBJECT
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<MicrophonePermission> requestPermission() override;
    QCoro::Task<> start(RecordConfig config, QString path) override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    QCoro::Task<QString> stop() override;
    QCoro::Task<double> currentLevel() override;
    bool isRecording() const override { return m_recording; }
    bool isPaused() const override { return m_paused; }
    void setInterruptionHandler(std::function<void(QString why)> handler) override
    {
        m_onInterrupted = std::move(handler);
    }

private:
    void readAvailable();
    /// Completes when the open stream has delivered its first samples.
    QCoro::Task<> firstSamples();
    /// Reads until the stream has delivered what it captured up to this call.
    QCoro::Task<> catchUp();
    void measure(const int16_t *samples, qsizetype count);
    /// Hands the samples gathered so far to the encoder thread.
    void handOn();
    /// Runs @p job on the encoder thread; the future holds its error text, empty on success.
    QFuture<QString> onEncoder(std::function<void(EncoderWorker &)> job);
    void releaseSource();
    /// Opens the microphone stream; false when it cannot be opened.
    bool openSource();
    /// Ends the recording when its input is no longer connected.
    void checkInput();
    /// Tells of an end of capture that no call asked for, once per recording.
    void interrupted(const QString &why);

    QThread m_thread;
    QMediaDevices m_devices;
    QTimer m_inputCheck;
    std::function<void(QString)> m_onInterrupted;
    bool m_interrupted = false;
    EncoderWorker *m_worker = nullptr;
    std::unique_ptr<QAudioSource> m_source;
    QAudioDevice m_device;
    RecordConfig m_config;
    QIODevice *m_input = nullptr;
    // Samples gathered for the encoder, which is woken once per block rather than per read; a
    // block is short beside the file's fragments, so a crash loses no more than before.
    static constexpr qsizetype kBlockBytes = 48000 * 2 / 5;
    QByteArray m_block;
    qint64 m_received = 0; // bytes the stream has delivered, also while paused
    QString m_path;
    bool m_recording = false;
    bool m_paused = false;
    double m_level = SilenceDb;
    double m_sumSquares = 0;
    qint64 m_measured = 0;
};

} // namespace voxaly
