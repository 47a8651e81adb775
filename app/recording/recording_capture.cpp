#include "recording_capture.h"

#include <QCoreApplication>
#include <QPointer>

#include "task.h"

namespace voxaly {

namespace {
constexpr std::chrono::milliseconds kLevelInterval(50);
constexpr std::chrono::seconds kClockInterval(1);
} // namespace

RecordingCapture::RecordingCapture(std::unique_ptr<AudioRecorder> recorder, QObject *parent)
    : QObject(parent), m_recorder(recorder ? std::move(recorder) : AudioRecorder::create())
{
    QPointer<RecordingCapture> self(this);
    m_recorder->setInterruptionHandler([self](QString why) {
        if (self)
            Q_EMIT self->interrupted(why);
    });
}

// A recorder left running completes its file when the last call in flight lets it go. Letting
// go of it can spin the event loop (Qt's audio source waits for its stream to drain), which would
// resume the owner's suspended operations while the owner is half destroyed: it goes from the
// event loop instead, once the owner is gone.
RecordingCapture::~RecordingCapture()
{
    if (QCoreApplication *app = QCoreApplication::instance(); app && m_recorder)
        QMetaObject::invokeMethod(
            app, [recorder = std::move(m_recorder)] {}, Qt::QueuedConnection);
}

QCoro::Task<> RecordingCapture::start(RecordConfig config, QString path)
{
    const std::shared_ptr<AudioRecorder> recorder = m_recorder;
    QCoro::Task<> started = recorder->start(std::move(config), std::move(path));
    co_await started;
}

QCoro::Task<> RecordingCapture::pause()
{
    const std::shared_ptr<AudioRecorder> recorder = m_recorder;
    QCoro::Task<> paused = recorder->pause();
    co_await paused;
}

QCoro::Task<> RecordingCapture::resume()
{
    const std::shared_ptr<AudioRecorder> recorder = m_recorder;
    QCoro::Task<> resumed = recorder->resume();
    co_await resumed;
}

QCoro::Task<> RecordingCapture::stop()
{
    const std::shared_ptr<AudioRecorder> recorder = m_recorder;
    const QString finished = co_await recorder->stop();
}

void RecordingCapture::run()
{
    m_elapsedSeconds = 0;
    proceed();
}

void RecordingCapture::proceed()
{
    // Restarting the feed cancels the running one only: no sample is pushed for it.
    m_levelTimer = std::make_unique<QTimer>();
    m_levelTimer->setInterval(kLevelInterval);
    // Coarse timers land on shared boundaries: the level tick, the clock and the audio stream's
    // reads wake the thread together instead of one by one.
    m_levelTimer->setTimerType(Qt::CoarseTimer);
    connect(m_levelTimer.get(), &QTimer::timeout, this, [this] { detach(sampleLevel()); });
    m_levelTimer->start();
    startClock();
}

void RecordingCapture::startClock()
{
    m_clock = std::make_unique<QTimer>();
    m_clock->setInterval(kClockInterval);
    m_clock->setTimerType(Qt::CoarseTimer);
    connect(m_clock.get(), &QTimer::timeout, this, [this] {
        ++m_elapsedSeconds;
        Q_EMIT secondElapsed(m_elapsedSeconds);
    });
    m_clock->start();
}

void RecordingCapture::halt(bool keepLevel)
{
    m_levelTimer.reset();
    m_clock.reset();
    if (!keepLevel && m_currentAmplitude != LevelSample(0)) {
        m_currentAmplitude = LevelSample(0);
        Q_EMIT currentAmplitudeChanged();
    }
    Q_EMIT amplitudeSampled(m_currentAmplitude);
}

QCoro::Task<> RecordingCapture::sampleLevel()
{
    QPointer<RecordingCapture> self(this);
    const std::shared_ptr<AudioRecorder> recorder = m_recorder;
    const double level = co_await recorder->currentLevel();
    if (self)
        self->pushSample(LevelSample(level));
}

void RecordingCapture::pushSample(LevelSample sample)
{
    Q_EMIT amplitudeSampled(sample);
    if (m_currentAmplitude != sample) {
        m_currentAmplitude = sample;
        Q_EMIT currentAmplitudeChanged();
    }
}

} // namespace voxaly
