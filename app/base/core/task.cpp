/*
 * Runs coroutines that nobody awaits and turns whatever they throw into a logged warning.
 */
#include "task.h"

#include <exception>

#include "logging.h"

namespace voxaly {

namespace {
QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Detached task failed:" << e.what();
    } catch (...) {
        qCWarning(lcCore) << "Detached task failed with an unknown exception";
    }
}
} // namespace

void detach(QCoro::Task<> task)
{
    // Dropping the returned task does not stop the coroutine, whose frame owns the moved task.
    guarded(std::move(task));
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace voxaly
