#pragma once

// A real session of random steps (notes added, renamed, ticked and deleted, texts run through a
// format, recordings made and sent, users switched, the database locked by another process for
// a while) in a worker process that is killed with SIGKILL at random moments. After each
// restart the worker checks what the previous runs were told was saved: every acknowledged
// change is there, nothing deleted came back, no note shows twice, no note is listed for
// another user, and every recording is a note or still pending.

#include <QString>
#include <QStringList>

#include <optional>

class TestDevserver;

namespace voxaly::test {

struct CrashFigures
{
    int kills = 0;
    int checks = 0;
    int lost = 0;
    int duplicates = 0;
    int misfiled = 0;
    /// What each fault was, for the report.
    QStringList faults;
};

/// When the command line asks for the crash worker, runs it and gives its exit code; nothing
/// otherwise. To be called first thing in main().
std::optional<int> crashWorkerMain(int argc, char **argv);

/// Starts @p program (whose main() calls crashWorkerMain) as the worker @p kills times in
/// @p folder, killing each run at a random moment, then checks once more. The worker speaks to
/// @p server. Runs inside scripts/with-testenv.sh.
CrashFigures runCrashTorture(const QString &program, TestDevserver &server, int kills, quint32 seed,
                             const QString &folder);

} // namespace voxaly::test
