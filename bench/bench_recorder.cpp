// CPU use of a running recording (capture, levels, AAC encoding) against the floor of a bare
// capture that only reads the samples. Needs PulseAudio: run inside scripts/with-testenv.sh.
// Prints `figure NAME VALUE UNIT` lines; nothing is asserted.

#include <QAudioSource>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "../tests/support/recording_notification_server.h"
#include "recorder_controller.h"
#include "task.h"

using namespace voxaly;

namespace {
constexpr int kSeconds = 20;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Runs the event loop for @p ms without spinning: a busy wait would be measured too.
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Percent of one core used while @p run keeps going for kSeconds.
template<class Begin, class End> double measure(Begin begin, End end)
{
    begin();
    waitMs(1000); // settle
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    waitMs(kSeconds * 1000);
    const double percent = (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0) * 100.0;
    end();
    return percent;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The recorder posts notifications; a server on the private bus answers them.
    RecordingNotificationServer notifications;
    if (!notifications.start()) {
        std::fprintf(stderr, "no session bus: run inside scripts/with-testenv.sh\n");
        return 1;
    }
    if (QMediaDevices::audioInputs().isEmpty()) {
        std::fprintf(stderr, "no audio input: run inside scripts/with-testenv.sh\n");
        return 1;
    }

    // Floor: capture at the same format, reading and dropping the samples.
    std::unique_ptr<QAudioSource> source;
    const double floor = measure(
        [&] {
            QAudioFormat format;
            format.setSampleRate(48000);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
            source = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), format);
            source->setBufferSize(1920);
            QIODevice *io = source->start();
            QObject::connect(io, &QIODevice::readyRead, io, [io] { io->readAll(); });
        },
        [&] {
            source->stop();
            source.reset();
        });

    RecorderController recorder;
    int samples = 0;
    QObject::connect(&recorder, &RecorderController::amplitudeSampled, &recorder, [&] { ++samples; });
    bool started = false;
    const double recording = measure(
        [&] {
            detach([](RecorderController *r, bool *ok) -> QCoro::Task<> {
                co_await r->startRecording();
                *ok = r->isRecording();
            }(&recorder, &started));
            waitMs(500);
        },
        [&] {
            bool stopped = false;
            detach([](RecorderController *r, bool *done) -> QCoro::Task<> {
                co_await r->stopRecording();
                *done = true;
            }(&recorder, &stopped));
            while (!stopped)
                waitMs(50);
        });
    if (!started) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }

    std::printf("figure recorder_cpu_percent_of_one_core %.2f %%\n", recording);
    std::printf("figure capture_floor_cpu_percent_of_one_core %.2f %%\n", floor);
    std::printf("figure recorder_over_floor_ratio %.2f x\n", floor > 0 ? recording / floor : 0.0);
    std::printf("figure recorder_level_samples_per_second %.1f 1/s\n", samples / double(kSeconds + 1.5));
    return 0;
}
