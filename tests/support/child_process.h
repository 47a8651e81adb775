#pragma once

#include <QProcess>

namespace voxaly::test {

/// Ends @p process when the test process ends, however it ends: a test stopped by its time-out
/// must not leave a program or service running that the next test would meet.
void endWithTheTest(QProcess &process);

} // namespace voxaly::test
