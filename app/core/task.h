#pragma once

#include <QCoroTask>

namespace voxaly {

/// Starts a task without waiting for it. An exception that escapes it is logged, never lost.
void detach(QCoro::Task<> task);

} // namespace voxaly
