// CPU use of a running recording (capture, levels, AAC encoding) against the floor of a bare
// capture that only reads the samples, in alternating rounds of each. Needs PulseAudio: run
// inside scripts/with-testenv.sh. Prints `figure NAME VALUE UNIT` lines; nothing is asserted.

#include <QAudioSource>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "../tests/support/recording_notification_server.h"
#include "aac_file_writer.h"
#include "recorder_controller.h"
#include "task.h"

using namespace voxaly;

namespace {
// 20 s of each in all, taken in alternating rounds, so that a change in the machine's load
// (other programs, the clock speed) reaches both alike rather than only the one that runs
// while it lasts.
constexpr int kRounds = 4;
constexpr int kSecondsPerRound = 5;
constexpr int kSeconds = kRounds * kSecondsPerRound;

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

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// 48 kHz mono 16-bit speech from espeak-ng, about @p seconds long; empty without the tools.
QByteArray speech(const QString &folder, int seconds)
{
    const QString wav = folder + QStringLiteral("/speech.wav");
    const QStringList words{
        QStringLiteral("-v"),
        QStringLiteral("en-us"),
        QStringLiteral("-s"),
        QStringLiteral("140"),
        QStringLiteral("-w"),
        wav,
        QStringLiteral("Remember to buy milk tomorrow morning, then call the office about "
                       "the meeting on Thursday, because the report is due next week.")};
    if (QProcess::execute(QStringLiteral("espeak-ng"), words) != 0)
        return {};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-stream_loop"),
                  QStringLiteral("-1"), QStringLiteral("-i"), wav, QStringLiteral("-t"),
                  QString::number(seconds), QStringLiteral("-ar"), QStringLiteral("48000"),
                  QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("s16le"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return ffmpeg.readAllStandardOutput();
}

// CPU milliseconds the AAC writer spends per second of @p pcm (48 kHz mono 16-bit), fed in the
// recorder's blocks of 200 ms.
double encoderMsPerSecond(const QByteArray &pcm, const QString &path)
{
    const std::unique_ptr<AacFileWriter> writer = AacFileWriter::create();
    const auto *samples = reinterpret_cast<const int16_t *>(pcm.constData());
    const int total = int(pcm.size() / 2);
    constexpr int kBlock = 9600;
    const double cpu0 = threadCpuSeconds();
    writer->open(path, AacFileWriter::Format{});
    for (int at = 0; at < total; at += kBlock)
        writer->write(samples + at, std::min(kBlock, total - at));
    writer->finish();
    return (threadCpuSeconds() - cpu0) * 1000.0 / (total / 48000.0);
}

struct Use
{
    double cpu = 0;  // seconds of CPU
    double wall = 0; // seconds
    double percent() const { return wall > 0 ? cpu / wall * 100.0 : 0.0; }
};

// CPU used while what @p begin started keeps going for one round; @p end stops it.
template<class Begin, class End> Use measure(Begin begin, End end)
{
    begin();
    waitMs(1000); // settle
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    waitMs(kSecondsPerRound * 1000);
    const Use use{cpuSeconds() - cpu0, wall.elapsed() / 1000.0};
    end();
    return use;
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
    auto beginFloor = [&] {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        source = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), format);
        source->setBufferSize(1920);
        QIODevice *io = source->start();
        QObject::connect(io, &QIODevice::readyRead, io, [io] { io->readAll(); });
    };
    auto endFloor = [&] {
        source->stop();
        source.reset();
    };

    RecorderController recorder;
    int samples = 0;
    double sampledSeconds = 0;
    QObject::connect(&recorder, &RecorderController::amplitudeSampled, &recorder, [&] { ++samples; });
    bool started = true;
    QElapsedTimer sampling;
    auto beginRecording = [&] {
        bool done = false;
        detach([](RecorderController *r, bool *done) -> QCoro::Task<> {
            co_await r->startRecording();
            *done = true;
        }(&recorder, &done));
        while (!done)
            waitMs(50);
        started = started && recorder.isRecording();
        sampling.start();
    };
    auto endRecording = [&] {
        bool stopped = false;
        detach([](RecorderController *r, bool *done) -> QCoro::Task<> {
            co_await r->stopRecording();
            *done = true;
        }(&recorder, &stopped));
        while (!stopped)
            waitMs(50);
        sampledSeconds += sampling.elapsed() / 1000.0;
    };

    Use floor;
    Use recording;
    double lowest = 0;
    double highest = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Use f = measure(beginFloor, endFloor);
        const Use r = measure(beginRecording, endRecording);
        if (!started) {
            std::fprintf(stderr, "the recording did not start\n");
            return 1;
        }
        floor.cpu += f.cpu;
        floor.wall += f.wall;
        recording.cpu += r.cpu;
        recording.wall += r.wall;
        const double ratio = f.percent() > 0 ? r.percent() / f.percent() : 0.0;
        lowest = round == 0 ? ratio : std::min(lowest, ratio);
        highest = round == 0 ? ratio : std::max(highest, ratio);
    }

    std::printf("figure recorder_cpu_percent_of_one_core %.2f %%\n", recording.percent());
    std::printf("figure capture_floor_cpu_percent_of_one_core %.2f %%\n", floor.percent());
    std::printf("figure recorder_over_floor_ratio %.2f x\n",
                floor.percent() > 0 ? recording.percent() / floor.percent() : 0.0);
    std::printf("figure recorder_over_floor_ratio_lowest_round %.2f x\n", lowest);
    std::printf("figure recorder_over_floor_ratio_highest_round %.2f x\n", highest);
    std::printf("figure recorder_level_samples_per_second %.1f 1/s\n",
                sampledSeconds > 0 ? samples / sampledSeconds : 0.0);

    // The rounds hear the idle microphone's silence, which the encoder passes over cheaply;
    // what it spends on speech is what a user's recording costs on top.
    QTemporaryDir folder;
    const QByteArray spoken = speech(folder.path(), 30);
    if (spoken.isEmpty()) {
        std::fprintf(stderr, "no espeak-ng or ffmpeg: the encoder's cost on speech is not measured\n");
        return 0;
    }
    const QString file = folder.filePath(QStringLiteral("encoded.m4a"));
    std::printf("figure encoder_cpu_ms_per_second_of_speech %.2f ms\n", encoderMsPerSecond(spoken, file));
    std::printf("figure encoder_cpu_ms_per_second_of_silence %.2f ms\n",
                encoderMsPerSecond(QByteArray(spoken.size(), '\0'), file));
    return 0;
}
