// Time to prepare the pitch-keeping 2.0X copy of a 10-minute recording, against the floor of the
// ffmpeg program doing the same decode and stretch into a WAV file. Prints
// `figure NAME VALUE UNIT` lines; nothing is asserted.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>

#include "tempo_renderer.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
constexpr int kMinutes = 10;
constexpr int kRounds = 3;

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

template<class Work> double medianMs(Work work)
{
    double best[kRounds] = {};
    for (double &ms : best) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        ms = double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(std::begin(best), std::end(best));
    return best[kRounds / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString track = dir.filePath(u"record.m4a"_s);
    // A recording as the recorder writes them: AAC-LC 128 kb/s, 48 kHz, mono; a voice-like
    // tone with noise, so that the stretch has something to match.
    if (!run(u"ffmpeg"_s, {u"-loglevel"_s,
                           u"error"_s,
                           u"-y"_s,
                           u"-f"_s,
                           u"lavfi"_s,
                           u"-i"_s,
                           u"sine=frequency=180:duration=%1:sample_rate=48000"_s.arg(kMinutes * 60),
                           u"-f"_s,
                           u"lavfi"_s,
                           u"-i"_s,
                           u"anoisesrc=duration=%1:sample_rate=48000:amplitude=0.05"_s.arg(kMinutes * 60),
                           u"-filter_complex"_s,
                           u"amix=inputs=2"_s,
                           u"-c:a"_s,
                           u"aac"_s,
                           u"-b:a"_s,
                           u"128k"_s,
                           u"-ac"_s,
                           u"1"_s,
                           track})) {
        std::fprintf(stderr, "could not make the recording with ffmpeg\n");
        return 1;
    }

    const QString copy = dir.filePath(u"copy.wav"_s);
    const std::atomic_bool cancelled = false;
    const double renderMs = medianMs([&] {
        try {
            TempoRenderer::create()->render(track, 2.0, copy, cancelled);
            return true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "render failed: %s\n", e.what());
            return false;
        }
    });
    const double floorMs = medianMs([&] {
        return run(u"ffmpeg"_s,
                   {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-threads"_s, u"1"_s, u"-i"_s, track, u"-af"_s,
                    u"atempo=2.0"_s, u"-c:a"_s, u"pcm_s16le"_s, dir.filePath(u"floor.wav"_s)});
    });

    std::printf("figure speed_copy_2x_10min_ms %.1f ms\n", renderMs);
    std::printf("figure speed_copy_floor_ffmpeg_cli_2x_10min_ms %.1f ms\n", floorMs);
    std::printf("figure speed_copy_over_floor_ratio %.2f x\n", floorMs > 0 ? renderMs / floorMs : 0.0);
    return renderMs < 0 || floorMs < 0 ? 1 : 0;
}
