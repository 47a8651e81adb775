/*
 * Holds one process-wide handler and an initialized flag; a background message is awaited through
 * the handler, or dropped when none is set. Neither call checks the other, so initialization and
 * registration may come in either order.
 */
#include "push_messaging.h"

namespace voxaly {

namespace {
struct State
{
    bool initialized = false;
    PushMessaging::Handler handler;
};
State &state()
{
    static State s;
    return s;
}
} // namespace

QCoro::Task<> PushMessaging::initialize()
{
    state().initialized = true;
    co_return;
}

void PushMessaging::onBackgroundMessage(Handler handler)
{
    state().handler = std::move(handler);
}

bool PushMessaging::isInitialized()
{
    return state().initialized;
}

QCoro::Task<> PushMessaging::deliverInBackground(QVariantMap message)
{
    if (state().handler)
        co_await state().handler(std::move(message));
}

} // namespace voxaly
