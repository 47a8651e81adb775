#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace voxaly::test {

/// Ends @p process when the test process ends, however it ends: a test stopped by its time-out
/// must not leave a program or service running that the next test would meet.
inline void endWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace voxaly::test
