// Start-up cost of the host program against a bare Qt Quick window (bench/floor), measured in
// the same run: time from exec to the first frame on screen, and anonymous memory once idle.
// Needs an X server (run under scripts/with-testenv.sh).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "process_memory.h"

using namespace Qt::StringLiterals;

using voxaly::bench::anonMb;

namespace {
constexpr int kRuns = 11;
constexpr int kIdleMs = 2000;

struct Sample
{
    double startupMs = 0;
    double anonMb = 0;
};

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// One start of @p program: exec, wait for its "first frame at T ms" line, idle, read memory, kill.
std::optional<Sample> measure(const QString &program, const QProcessEnvironment &env)
{
    static const QRegularExpression marker(u"first frame at ([0-9.]+) ms"_s);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    const double start = nowMs();
    process.start(program, {});
    if (!process.waitForStarted(30000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return std::nullopt;
    }
    Sample sample;
    bool seen = false;
    QByteArray pending;
    while (!seen && process.waitForReadyRead(30000)) {
        pending += process.readAllStandardError();
        const auto m = marker.match(QString::fromUtf8(pending));
        if (m.hasMatch()) {
            sample.startupMs = m.captured(1).toDouble() - start;
            seen = true;
        }
    }
    std::optional<double> anon;
    if (seen) {
        QThread::msleep(kIdleMs);
        anon = anonMb(process.processId());
    }
    process.kill();
    process.waitForFinished(10000);
    if (!seen || !anon) {
        std::fprintf(stderr, "%s reported no first frame:\n%s\n", qPrintable(program), pending.constData());
        return std::nullopt;
    }
    sample.anonMb = *anon;
    return sample;
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs an X server: run it under scripts/with-testenv.sh\n");
        return 1;
    }
    const QString host = QStringLiteral(VOXALY_BINARY_DIR "/host/voxaly-desktop-companion");
    const QString floor = QStringLiteral(VOXALY_BINARY_DIR "/bench/floor/voxaly-startup-floor");

    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A private temporary folder: the host's single-instance socket must not meet another instance.
    env.insert(u"TMPDIR"_s, dir.path());
    env.insert(u"VOXALY_REPORT_FIRST_FRAME"_s, u"1"_s);

    // The program against the floor on the renderer each chooses by itself, then on the same
    // renderer: software for both, then OpenGL for both. Figures of the default pair have no
    // suffix; the others end in _software and _opengl.
    struct Pair
    {
        const char *suffix;
        const char *variable;
        const char *value;
    };
    const Pair pairs[] = {{"", nullptr, nullptr},
                          {"_software", "QT_QUICK_BACKEND", "software"},
                          {"_opengl", "QSG_RHI_BACKEND", "opengl"}};
    for (const Pair &pair : pairs) {
        QProcessEnvironment pairEnv = env;
        if (pair.variable)
            pairEnv.insert(QString::fromLatin1(pair.variable), QString::fromLatin1(pair.value));
        // One start of each first: caches warm and the host's database created.
        for (const QString &program : {floor, host}) {
            if (!measure(program, pairEnv))
                return 1;
        }

        std::vector<double> startup, startupFloor, anon, anonFloor;
        for (int i = 0; i < kRuns; ++i) {
            const auto f = measure(floor, pairEnv);
            const auto h = measure(host, pairEnv);
            if (!f || !h)
                return 1;
            startupFloor.push_back(f->startupMs);
            anonFloor.push_back(f->anonMb);
            startup.push_back(h->startupMs);
            anon.push_back(h->anonMb);
        }

        // The best of the runs is what the program costs; the rest is the machine's noise. The
        // medians show how much of that there was.
        const double s = best(startup), sf = best(startupFloor), a = best(anon), af = best(anonFloor);
        const char *x = pair.suffix;
        std::printf("figure startup_ms%s %.1f ms\n", x, s);
        std::printf("figure startup_floor_ms%s %.1f ms\n", x, sf);
        std::printf("figure startup_ratio%s %.2f x\n", x, s / sf);
        std::printf("figure startup_median_ms%s %.1f ms (floor %.1f ms)\n", x, median(startup),
                    median(startupFloor));
        std::printf("figure anon_mb%s %.1f MB\n", x, a);
        std::printf("figure anon_floor_mb%s %.1f MB\n", x, af);
        std::printf("figure anon_delta_mb%s %.1f MB\n", x, a - af);
        std::printf("figure anon_median_mb%s %.1f MB (floor %.1f MB)\n", x, median(anon), median(anonFloor));
    }
    return 0;
}
