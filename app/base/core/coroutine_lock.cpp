#include "coroutine_lock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <utility>

namespace voxaly {

struct CoroutineLock::State
{
    bool held = false;
    std::deque<std::coroutine_handle<>> waiters;
};

// ---- guard ----

CoroutineLock::Guard::Guard(std::shared_ptr<State> state) : m_state(std::move(state))
{
}

CoroutineLock::Guard::Guard(Guard &&other) noexcept : m_state(std::exchange(other.m_state, nullptr))
{
}

CoroutineLock::Guard &CoroutineLock::Guard::operator=(Guard &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

CoroutineLock::Guard::~Guard()
{
    unlock();
}

void CoroutineLock::Guard::unlock()
{
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (!state)
        return;
    if (state->waiters.empty()) {
        state->held = false;
        return;
    }
    // The lock passes straight to the next waiter, which resumes from the event loop rather
    // than inside the coroutine that is finishing (whose owner may be in its destructor).
    const std::coroutine_handle<> next = state->waiters.front();
    state->waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}

// ---- awaiter ----

CoroutineLock::Awaiter::Awaiter(std::shared_ptr<State> state) : m_state(std::move(state))
{
}

bool CoroutineLock::Awaiter::await_ready()
{
    if (m_state->held)
        return false;
    m_state->held = true;
    return true;
}

void CoroutineLock::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_state->waiters.push_back(waiter);
}

CoroutineLock::Guard CoroutineLock::Awaiter::await_resume()
{
    // Either the lock was free or a release handed it over without clearing it.
    return Guard(m_state);
}

// ---- lock ----

CoroutineLock::CoroutineLock() : m_state(std::make_shared<State>())
{
}

// Guards and waiters keep the state: a held lock is still passed on after its owner is gone.
CoroutineLock::~CoroutineLock() = default;

CoroutineLock::Awaiter CoroutineLock::acquire()
{
    return Awaiter(m_state);
}

bool CoroutineLock::isLocked() const
{
    return m_state->held;
}

} // namespace voxaly
