// Crash safety: a real session of random steps killed with SIGKILL at random moments, hundreds
// of times, checked after every restart (see tests/support/crash_torture.h). Prints how many
// acknowledged changes were lost, notes shown twice and notes listed for another user.
//   VOXALY_CRASH_KILLS=N (default 500) sets the number of kills; VOXALY_CRASH_SEED the seed;
//   VOXALY_CRASH_FOLDER keeps the session (steps, checks, the worker's log) there.
// Run inside scripts/with-testenv.sh.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "crash_torture.h"
#include "test_devserver.h"

int main(int argc, char **argv)
{
    if (const std::optional<int> worker = voxaly::test::crashWorkerMain(argc, argv))
        return *worker;
    QCoreApplication app(argc, argv);
    const int kills = qEnvironmentVariableIsSet("VOXALY_CRASH_KILLS")
                          ? qEnvironmentVariableIntValue("VOXALY_CRASH_KILLS")
                          : 500;
    const quint32 seed = qEnvironmentVariableIsSet("VOXALY_CRASH_SEED")
                             ? quint32(qEnvironmentVariableIntValue("VOXALY_CRASH_SEED"))
                             : 20261218u;
    TestDevserver server;
    QTemporaryDir folder;
    if (!folder.isValid() || !server.start()) {
        std::fprintf(stderr, "cannot start the development service\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    const QString session = qEnvironmentVariableIsSet("VOXALY_CRASH_FOLDER")
                                ? qEnvironmentVariable("VOXALY_CRASH_FOLDER")
                                : folder.filePath(QStringLiteral("session"));
    const voxaly::test::CrashFigures figures =
        voxaly::test::runCrashTorture(QCoreApplication::applicationFilePath(), server, kills, seed, session);
    for (const QString &fault : figures.faults)
        std::printf("fault %s\n", qPrintable(fault));
    std::printf("figure crash_kills %d\n", figures.kills);
    std::printf("figure crash_checks %d\n", figures.checks);
    std::printf("figure crash_lost %d\n", figures.lost);
    std::printf("figure crash_duplicates %d\n", figures.duplicates);
    std::printf("figure crash_misfiled %d\n", figures.misfiled);
    std::printf("figure crash_run_s %.1f s\n", double(clock.elapsed()) / 1000.0);
    return 0;
}
