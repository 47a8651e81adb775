#include "child_process.h"

#include <csignal>
#include <sys/prctl.h>

namespace voxaly::test {

void endWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace voxaly::test
