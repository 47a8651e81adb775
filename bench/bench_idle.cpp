// What the running program costs when nothing happens, and whether long work stays flat.
// Each figure is printed beside its floor, measured in the same run:
//  - wake-ups per minute and CPU % with the window hidden and shown, against a bare Qt Quick
//    window (bench/floor);
//  - anonymous memory growth over a long recording, against the bare window's over its idle
//    minutes;
//  - memory growth and frame rate while scrolling 100 000 notes, against a 100-note list.
// Needs the desktop of scripts/with-testenv.sh. VOXALY_BENCH_IDLE_S (60) and
// VOXALY_BENCH_RECORD_S (600) shorten the measuring periods for a quick look.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>
#include <unistd.h>

#include "../tests/support/test_devserver.h"
#include "note_controller.h"
#include "note_store.h"
#include "process_memory.h"
#include "storage.h"

using namespace Qt::StringLiterals;
using namespace voxaly;

using voxaly::bench::anonMb;

namespace {
const QString kHost = QStringLiteral(VOXALY_BINARY_DIR "/host/voxaly-desktop-companion");
const QString kFloor = QStringLiteral(VOXALY_BINARY_DIR "/bench/floor/voxaly-startup-floor");

int seconds(const char *variable, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

void figure(const QByteArray &name, double value, const char *unit)
{
    std::printf("figure %s %.2f %s\n", name.constData(), value, unit);
    std::fflush(stdout);
}

/// What the kernel counted for a process's threads.
struct Counters
{
    /// Voluntary context switches by thread id: each is a sleep that ended.
    QHash<QString, qint64> wakeUps;
    QHash<QString, QString> names; ///< thread names by thread id
    qint64 cpuTicks = 0;           ///< user and system time of the whole process
};

std::optional<Counters> countersOf(qint64 pid)
{
    Counters counters;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    static const QRegularExpression voluntary(u"^voluntary_ctxt_switches:\\s*(\\d+)"_s,
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression name(u"^Name:\\s*(.*)$"_s, QRegularExpression::MultilineOption);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + u"/status"_s));
        if (!status.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        const QString text = QString::fromLatin1(status.readAll());
        if (const auto m = voluntary.match(text); m.hasMatch())
            counters.wakeUps.insert(task, m.captured(1).toLongLong());
        if (const auto m = name.match(text); m.hasMatch())
            counters.names.insert(task, m.captured(1).trimmed());
    }
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold spaces, start after its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    counters.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return counters;
}

/// Wake-ups between two readings, by thread name. A thread that started in between counts from
/// zero; one that ended in between is left out, as its last count is unknown.
QMap<QString, qint64> wakeUpsBetween(const Counters &before, const Counters &after)
{
    QMap<QString, qint64> byName;
    for (auto it = after.wakeUps.cbegin(); it != after.wakeUps.cend(); ++it) {
        const qint64 woke = it.value() - before.wakeUps.value(it.key(), 0);
        if (woke > 0)
            byName[after.names.value(it.key(), it.key())] += woke;
    }
    return byName;
}

QString run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

/// One running program under measurement, reporting its frames on stderr.
class Program
{
public:
    bool start(const QString &program, QProcessEnvironment env)
    {
        env.insert(u"VOXALY_REPORT_FIRST_FRAME"_s, u"1"_s);
        env.insert(u"VOXALY_REPORT_FRAMES"_s, u"1"_s);
        m_process.setProcessEnvironment(env);
        m_process.start(program, {});
        if (!m_process.waitForStarted(30000))
            return false;
        return waitFor([this] { return m_log.contains("first frame at"); }, 60000);
    }

    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    qint64 pid() const { return m_process.processId(); }

    /// Reads what the program printed, for @p ms.
    void pump(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            m_process.waitForReadyRead(int(std::max<qint64>(1, ms - timer.elapsed())));
            m_log += m_process.readAllStandardError();
        }
    }

    template<typename Condition> bool waitFor(Condition condition, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms || m_process.state() != QProcess::Running)
                return false;
            pump(100);
        }
        return true;
    }

    int frames() const { return int(m_log.count("\nframe at ")); }
    const QByteArray &log() const { return m_log; }

    /// Its one visible window.
    QString window() const
    {
        const QStringList ids =
            run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid())})
                .split(u'\n', Qt::SkipEmptyParts);
        return ids.isEmpty() ? QString() : ids.constLast();
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

struct Idle
{
    double wakeUpsPerMinute = 0;
    double cpuPercent = 0;
    QString threads; ///< which threads woke, and how often
};

/// Counts over @p ms while the program is left alone.
std::optional<Idle> idleOf(Program &program, int ms)
{
    const auto before = countersOf(program.pid());
    program.pump(ms);
    const auto after = countersOf(program.pid());
    if (!before || !after)
        return std::nullopt;
    Idle idle;
    qint64 woke = 0;
    const QMap<QString, qint64> byThread = wakeUpsBetween(*before, *after);
    for (auto it = byThread.cbegin(); it != byThread.cend(); ++it) {
        woke += it.value();
        idle.threads += u"%1 %2, "_s.arg(it.key()).arg(it.value());
    }
    idle.threads.chop(2);
    idle.wakeUpsPerMinute = double(woke) * 60000.0 / ms;
    idle.cpuPercent =
        100.0 * double(after->cpuTicks - before->cpuTicks) / double(sysconf(_SC_CLK_TCK)) / (ms / 1000.0);
    return idle;
}

/// Hidden and shown-idle figures of @p program; its memory growth over them in @p growthMb.
bool measureIdle(const QString &program, const QProcessEnvironment &env, const char *prefix, int idleMs,
                 double *growthMb)
{
    Program p;
    if (!p.start(program, env)) {
        std::fprintf(stderr, "%s did not show its window:\n%s\n", qPrintable(program), p.log().constData());
        return false;
    }
    // What the start sets going (sign-in check, note list, tray) has finished.
    p.pump(5000);
    const auto startMb = anonMb(p.pid());
    const auto shown = idleOf(p, idleMs);
    const QString window = p.window();
    if (window.isEmpty() || !shown || !startMb)
        return false;
    run(u"xdotool"_s, {u"windowminimize"_s, u"--sync"_s, window});
    p.pump(2000);
    const auto hidden = idleOf(p, idleMs);
    const auto endMb = anonMb(p.pid());
    if (!hidden || !endMb)
        return false;
    const QByteArray name(prefix);
    figure(name + "_hidden_wakeups_per_min", hidden->wakeUpsPerMinute, "/min");
    figure(name + "_hidden_cpu_percent", hidden->cpuPercent, "%");
    if (!hidden->threads.isEmpty())
        std::printf("detail %s_hidden_wakeups_by_thread %s\n", name.constData(), qPrintable(hidden->threads));
    figure(name + "_shown_wakeups_per_min", shown->wakeUpsPerMinute, "/min");
    figure(name + "_shown_cpu_percent", shown->cpuPercent, "%");
    if (!shown->threads.isEmpty())
        std::printf("detail %s_shown_wakeups_by_thread %s\n", name.constData(), qPrintable(shown->threads));
    *growthMb = *endMb - *startMb;
    return true;
}

TranscriptModel makeNote(int serial, const QString &owner)
{
    Json json = Json::object();
    json["_id"] = QString::number(1700000000000LL + serial).toStdString();
    json["userId"] = owner.toStdString();
    json["title"] = "Meeting notes " + std::to_string(serial);
    json["text"] = std::string(200, 'w') + " tomorrow";
    json["summary"] = "## Plan\n- [ ] call the team\n- [x] write the agenda\n";
    json["duration"] = 42.5;
    json["via"] = "desktop";
    json["file"] = "record_" + std::to_string(serial) + ".m4a";
    json["createdAt"] = "2024-05-01T10:00:00.000Z";
    json["updatedAt"] = "2024-05-01T10:00:00.000Z";
    json["format"] = Json{{"_id", "f1"}, {"title", "Meeting"}, {"emoji", "📝"}, {"catIdentifier", "work"}};
    json["__v"] = 0;
    return TranscriptModel::fromJson(json);
}

void storeNotes(const QString &owner, int count)
{
    std::vector<NoteStore::Record> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        records.push_back(NoteController::recordOf(makeNote(i, owner)));
    NoteStore::rewriteOwner(owner, {}, records);
}

struct Scroll
{
    double framesPerSecond = 0;
    double growthMb = 0;
};

/// Scrolls the signed-in user's list with the mouse wheel, down and back up, twice.
std::optional<Scroll> scrollList(const QProcessEnvironment &env)
{
    Program p;
    if (!p.start(kHost, env) ||
        !p.waitFor([&] { return p.log().contains("Screen shown: MainHomeScreen"); }, 60000))
        return std::nullopt;
    p.pump(5000);
    const QString window = p.window();
    if (window.isEmpty())
        return std::nullopt;
    run(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"200"_s, u"330"_s});
    const auto wheel = [&](const QString &button, int clicks) {
        QProcess xdotool;
        // Wheel steps come faster than frames can follow, so that the frames counted are those
        // the program can draw, not the pace of the input.
        xdotool.start(u"xdotool"_s,
                      {u"click"_s, u"--repeat"_s, QString::number(clicks), u"--delay"_s, u"2"_s, button});
        while (!xdotool.waitForFinished(50))
            p.pump(20);
    };
    // The first pass loads what scrolling needs once (delegates, glyphs, images).
    wheel(u"5"_s, 200);
    wheel(u"4"_s, 200);
    // What loading the list held for a moment has been given back before the baseline.
    p.pump(8000);
    const auto before = anonMb(p.pid());
    const int framesBefore = p.frames();
    QElapsedTimer timer;
    timer.start();
    for (int pass = 0; pass < 2; ++pass) {
        wheel(u"5"_s, 400);
        wheel(u"4"_s, 400);
    }
    const double elapsedS = timer.elapsed() / 1000.0;
    const int frames = p.frames() - framesBefore;
    p.pump(8000);
    const auto after = anonMb(p.pid());
    if (!before || !after)
        return std::nullopt;
    return Scroll{frames / elapsedS, *after - *before};
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_idle needs the desktop of scripts/with-testenv.sh\n");
        return 1;
    }
    // The host's names, so that both open the same note database and preferences.
    QCoreApplication::setApplicationName(u"voxaly-desktop-companion"_s);
    QCoreApplication::setOrganizationName(u"Voxaly"_s);
    const int idleMs = seconds("VOXALY_BENCH_IDLE_S", 60) * 1000;
    const int recordMs = seconds("VOXALY_BENCH_RECORD_S", 600) * 1000;

    TestDevserver devserver;
    if (!devserver.start()) {
        std::fprintf(stderr, "the development service did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString origin = devserver.origin();
    env.insert(u"VOXALY_API_BASE_URL"_s, origin + u"v1/"_s);
    env.insert(u"VOXALY_WEB_APP_URL"_s, origin + u"app/"_s);
    env.insert(u"VOXALY_WEBSITE_URL"_s, origin + u"site"_s);
    // A private single-instance socket, shared with the remote-control calls below.
    env.insert(u"TMPDIR"_s, dir.path());

    // Idle: the bare window, then the host signed in with a few notes.
    double floorGrowthMb = 0, hostIdleGrowthMb = 0;
    if (!measureIdle(kFloor, env, "idle_floor", idleMs, &floorGrowthMb))
        return 1;
    const QString idler = devserver.storeSignedInUser(u"Ida Idle"_s, u"ida@example.test"_s);
    if (idler.isEmpty())
        return 1;
    storeNotes(idler, 100);
    if (!measureIdle(kHost, env, "idle", idleMs, &hostIdleGrowthMb))
        return 1;

    // A long recording from the virtual microphone.
    {
        Program p;
        if (!p.start(kHost, env) ||
            !p.waitFor([&] { return p.log().contains("Screen shown: MainHomeScreen"); }, 60000))
            return 1;
        QProcess remote;
        remote.setProcessEnvironment(env);
        remote.start(kHost, {u"--record"_s});
        remote.waitForFinished(30000);
        // The encoder loaded and the first buffers filled.
        p.pump(30000);
        const auto before = anonMb(p.pid());
        p.pump(recordMs);
        const auto after = anonMb(p.pid());
        remote.start(kHost, {u"--stop"_s});
        remote.waitForFinished(30000);
        if (!before || !after || !p.log().contains("Screen shown: RecorderScreen")) {
            std::fprintf(stderr, "the recording did not run:\n%s\n", p.log().constData());
            return 1;
        }
        figure("record_growth_mb", *after - *before, "MB");
        figure("record_floor_growth_mb", floorGrowthMb, "MB");
        figure("record_minutes", recordMs / 60000.0, "min");
    }

    // Scrolling: 100 notes (the floor), then 100 000.
    const QString small = devserver.storeSignedInUser(u"Sid Small"_s, u"sid@example.test"_s);
    if (small.isEmpty())
        return 1;
    storeNotes(small, 100);
    const auto floorScroll = scrollList(env);
    const QString large = devserver.storeSignedInUser(u"Lea Large"_s, u"lea@example.test"_s);
    if (large.isEmpty())
        return 1;
    storeNotes(large, 100000);
    Storage::close();
    const auto scroll = scrollList(env);
    if (!floorScroll || !scroll) {
        std::fprintf(stderr, "the note list could not be scrolled\n");
        return 1;
    }
    figure("scroll_fps", scroll->framesPerSecond, "fps");
    figure("scroll_floor_fps", floorScroll->framesPerSecond, "fps");
    figure("scroll_growth_mb", scroll->growthMb, "MB");
    figure("scroll_floor_growth_mb", floorScroll->growthMb, "MB");
    return 0;
}
