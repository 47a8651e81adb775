#include "qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "aac_file_writer.h"
#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

EncoderWorker::EncoderWorker() = default;
EncoderWorker::~EncoderWorker() = default;

AacFileWriter &EncoderWorker::writer()
{
    if (!m_writer)
        m_writer = AacFileWriter::create();
    return *m_writer;
}

QtAudioRecorder::QtAudioRecorder()
{
    m_thread.setObjectName(u"audio-encoder"_s);
    m_worker = new EncoderWorker;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // The sound server may move a stream whose input went away to another one, or to none: the
    // recording would run on over silence. Qt 6.4's PulseAudio backend keeps its list of inputs
    // current but never tells: it is looked at every second while recording.
    connect(&m_devices, &QMediaDevices::audioInputsChanged, this, &QtAudioRecorder::checkInput);
    m_inputCheck.setInterval(1000);
    connect(&m_inputCheck, &QTimer::timeout, this, &QtAudioRecorder::checkInput);
}

void QtAudioRecorder::checkInput()
{
    if (!m_recording)
        return;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (std::none_of(inputs.cbegin(), inputs.cend(),
                     [this](const QAudioDevice &input) { return input.id() == m_device.id(); }))
        interrupted(u"‘"_s + m_device.description() + u"’ was disconnected."_s);
}

QtAudioRecorder::~QtAudioRecorder()
{
    if (m_recording) {
        readAvailable();
        handOn();
    }
    releaseSource();
    if (m_recording) {
        // Complete the file of a recording still running when the handle goes away.
        QMetaObject::invokeMethod(
            m_worker,
            [w = m_worker] {
                try {
                    w->writer().finish();
                } catch (const std::exception &e) {
                    qCWarning(lcRecorder) << "Could not complete the recording:" << e.what();
                }
            },
            Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

QFuture<QString> QtAudioRecorder::onEncoder(std::function<void(EncoderWorker &)> job)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_worker,
        [promise, job = std::move(job), w = m_worker] {
            QString error;
            try {
                job(*w);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            promise->addResult(error);
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

namespace {
// The connected input with @p id, else the system's default one.
QAudioDevice inputNamed(const QString &id)
{
    if (!id.isEmpty()) {
        for (const QAudioDevice &input : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(input.id()) == id)
                return input;
        }
    }
    return QMediaDevices::defaultAudioInput();
}
} // namespace

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    // The desktop grants every application its audio inputs: the microphone may be used
    // when there is one.
    co_return !QMediaDevices::audioInputs().isEmpty();
}

QCoro::Task<MicrophonePermission> QtAudioRecorder::requestPermission()
{
    co_return QMediaDevices::audioInputs().isEmpty() ? MicrophonePermission::Denied
                                                     : MicrophonePermission::Granted;
}

QCoro::Task<> QtAudioRecorder::start(RecordConfig config, QString path)
{
    if (m_recording)
        throw std::runtime_error("A recording is already running");
    const QAudioDevice device = inputNamed(config.deviceId);
    if (device.isNull())
        throw std::runtime_error("No microphone is available");
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        throw std::runtime_error("The microphone cannot record " + std::to_string(config.sampleRate) +
                                 " Hz audio");
    // The platform applies no gain control, echo cancellation or noise suppression to a
    // plain capture stream, which is what the settings ask for.

    AacFileWriter::Format fileFormat;
    fileFormat.sampleRate = config.sampleRate;
    fileFormat.channels = config.numChannels;
    fileFormat.bitRate = config.bitRate;
    std::function<void(EncoderWorker &)> openJob = [path, fileFormat](EncoderWorker &w) {
        w.failure.clear();
        w.writer().open(path, fileFormat);
    };
    const QString opened = co_await onEncoder(std::move(openJob));
    if (!opened.isEmpty())
        throw std::runtime_error(opened.toStdString());

    m_config = config;
    m_device = device;
    m_block.clear();
    m_block.reserve(kBlockBytes + 16384);
    m_sumSquares = 0;
    m_measured = 0;
    m_level = SilenceDb;
    if (!openSource()) {
        std::function<void(EncoderWorker &)> closeJob = [](EncoderWorker &w) { w.writer().finish(); };
        const QString ignored = co_await onEncoder(std::move(closeJob));
        throw std::runtime_error("Could not open the microphone");
    }
    co_await firstSamples();
    m_path = path;
    m_recording = true;
    m_paused = false;
    m_interrupted = false;
    m_inputCheck.start();
    qCDebug(lcRecorder) << "Capturing into" << path;
}

bool QtAudioRecorder::openSource()
{
    QAudioFormat format;
    format.setSampleRate(m_config.sampleRate);
    format.setChannelCount(m_config.numChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    m_source = std::make_unique<QAudioSource>(m_device, format);
    // Chunks of 50 ms, one per level tick: the stream's own timer (a coarse one, at that
    // period) then wakes the thread together with the level and clock timers rather than
    // between them, and the sound server sends a chunk half as often as at 20 ms. Pausing
    // and stopping wait for the chunk that holds the moment they were asked (catchUp).
    m_source->setBufferSize(m_config.sampleRate * m_config.numChannels * 2 / 20);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        releaseSource();
        return false;
    }
    connect(m_input, &QIODevice::readyRead, this, &QtAudioRecorder::readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            interrupted(u"The microphone stopped sending sound."_s);
    });
    return true;
}

void QtAudioRecorder::interrupted(const QString &why)
{
    if (!m_recording || m_interrupted)
        return;
    m_interrupted = true;
    qCWarning(lcRecorder).noquote() << "Capture ended by itself:" << why;
    // Everything captured up to now belongs to the recording.
    readAvailable();
    handOn();
    // Never from within the sound stream's own signal: the handler stops and releases it.
    QMetaObject::invokeMethod(
        this,
        [this, why] {
            if (m_recording && m_onInterrupted)
                m_onInterrupted(why);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> QtAudioRecorder::firstSamples()
{
    // A new stream is open at once, but the sound server may take up to a second or so
    // before it delivers its first samples, and what is said meanwhile is never captured.
    // Capture has begun when samples arrive; a microphone that sends none at all still
    // records, late, rather than failing.
    constexpr qint64 kPatienceMs = 3000;
    QElapsedTimer waited;
    waited.start();
    const qint64 before = m_received;
    QPointer<QtAudioRecorder> self(this);
    QTimer tick;
    tick.setSingleShot(true);
    for (;;) {
        if (!self)
            throw std::runtime_error("The recorder was closed");
        readAvailable();
        if (m_received != before || !m_source)
            co_return;
        if (waited.elapsed() > kPatienceMs) {
            qCWarning(lcRecorder) << "The microphone has sent nothing yet; recording anyway";
            co_return;
        }
        tick.start(5);
        co_await tick;
    }
}

QCoro::Task<> QtAudioRecorder::catchUp()
{
    // The sound server sends a chunk once it is full: the samples up to now arrive with the
    // next chunk, at most one period from now. A stream that sends nothing is not waited for
    // long.
    constexpr qint64 kPatienceMs = 200;
    readAvailable();
    const qint64 before = m_received;
    QElapsedTimer waited;
    waited.start();
    QPointer<QtAudioRecorder> self(this);
    QTimer tick;
    tick.setSingleShot(true);
    while (m_input && m_received == before && waited.elapsed() < kPatienceMs) {
        tick.start(5);
        co_await tick;
        if (!self)
            co_return;
        readAvailable();
    }
}

void QtAudioRecorder::readAvailable()
{
    if (!m_input)
        return;
    // Read straight into the block being gathered: no buffer per read. The block may end in
    // one odd byte: samples are two bytes, and that byte waits for its other half, also across
    // a pause, so the stream never slips by one byte.
    const qsizetype whole = m_block.size() & ~qsizetype(1);
    constexpr qsizetype kRoom = 16384;
    for (;;) {
        const qsizetype at = m_block.size();
        m_block.resize(at + kRoom);
        const qint64 got = m_input->read(m_block.data() + at, kRoom);
        m_block.resize(at + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
        m_received += got;
        if (got < kRoom)
            break;
    }
    const qsizetype end = m_block.size() & ~qsizetype(1);
    if (end == whole)
        return;
    // While paused the stream keeps running and what it delivers is dropped: a resume then
    // records from its first sample on, where a reopened stream would start late.
    if (m_paused) {
        m_block.remove(whole, end - whole);
        return;
    }
    measure(reinterpret_cast<const int16_t *>(m_block.constData() + whole), (end - whole) / 2);
    if (end >= kBlockBytes)
        handOn();
}

void QtAudioRecorder::handOn()
{
    const qsizetype end = m_block.size() & ~qsizetype(1);
    if (end == 0)
        return;
    QByteArray block = std::move(m_block);
    m_block = QByteArray();
    m_block.reserve(kBlockBytes + 16384);
    if (block.size() > end) {
        m_block.append(block.back());
        block.chop(1);
    }
    QMetaObject::invokeMethod(
        m_worker,
        [w = m_worker, block = std::move(block)] {
            if (!w->failure.isEmpty() || !w->writer().isOpen())
                return;
            try {
                w->writer().write(reinterpret_cast<const int16_t *>(block.constData()),
                                  int(block.size() / 2));
            } catch (const std::exception &e) {
                w->failure = QString::fromUtf8(e.what());
                qCWarning(lcRecorder) << "Encoding failed:" << e.what();
            }
        },
        Qt::QueuedConnection);
}

void QtAudioRecorder::measure(const int16_t *samples, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const double s = samples[i] / 32768.0;
        m_sumSquares += s * s;
    }
    m_measured += n;
}

QCoro::Task<double> QtAudioRecorder::currentLevel()
{
    if (m_recording && !m_paused && m_measured > 0) {
        const double rms = std::sqrt(m_sumSquares / double(m_measured));
        m_level = rms > 0 ? std::max(SilenceDb, 20.0 * std::log10(rms)) : SilenceDb;
        m_sumSquares = 0;
        m_measured = 0;
    }
    co_return m_level;
}

QCoro::Task<> QtAudioRecorder::pause()
{
    if (!m_recording)
        throw std::runtime_error("No recording is running");
    if (m_paused)
        co_return;
    // Everything captured up to now belongs to the recording.
    QPointer<QtAudioRecorder> self(this);
    co_await catchUp();
    if (!self)
        throw std::runtime_error("The recorder was closed");
    if (!m_recording || m_paused)
        co_return;
    handOn();
    m_paused = true;
}

QCoro::Task<> QtAudioRecorder::resume()
{
    if (!m_recording)
        throw std::runtime_error("No recording is running");
    if (!m_paused)
        co_return;
    // What arrived during the pause is dropped; a stream the system ended meanwhile is
    // opened again.
    readAvailable();
    if (!m_source || m_source->state() == QAudio::StoppedState) {
        releaseSource();
        if (!openSource())
            throw std::runtime_error("Could not open the microphone");
        m_paused = false;
        co_await firstSamples();
    }
    m_sumSquares = 0;
    m_measured = 0;
    m_paused = false;
    co_return;
}

void QtAudioRecorder::releaseSource()
{
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = nullptr;
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    // A stream opened again starts on a sample of its own.
    if (m_block.size() % 2)
        m_block.chop(1);
}

QCoro::Task<QString> QtAudioRecorder::stop()
{
    if (!m_recording)
        co_return QString();
    // Everything captured up to now belongs to the recording, also while paused: the wait
    // then only drops what the pause would drop.
    QPointer<QtAudioRecorder> self(this);
    co_await catchUp();
    if (!self)
        throw std::runtime_error("The recorder was closed");
    if (!m_recording)
        co_return QString();
    handOn();
    releaseSource();
    m_inputCheck.stop();
    m_recording = false;
    m_paused = false;
    m_level = SilenceDb;
    std::function<void(EncoderWorker &)> finishJob = [](EncoderWorker &w) {
        const QString failed = w.failure;
        w.failure.clear();
        w.writer().finish();
        if (!failed.isEmpty())
            throw std::runtime_error(failed.toStdString());
    };
    const QString error = co_await onEncoder(std::move(finishJob));
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    qCDebug(lcRecorder) << "Recording complete:" << m_path;
    co_return m_path;
}

} // namespace voxaly
