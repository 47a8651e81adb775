#pragma once

#include <coroutine>
#include <memory>

namespace voxaly {

/// Hands a resource to one coroutine at a time, in order of request:
///
///     auto turn = m_lock.acquire();               // named: see below
///     CoroutineLock::Guard held = co_await turn;
///
/// The lock's state is shared by the lock and every guard and waiter, so a guard may outlive
/// the object that owns the lock: its release then touches only the shared state. A waiter is
/// resumed from the event loop, never inside the coroutine that releases, and also after the
/// owner is gone, so that its coroutine can see that and finish.
class CoroutineLock
{
    struct State;

public:
    /// Holds the lock until destroyed or unlocked.
    class Guard
    {
    public:
        Guard() = default;
        Guard(Guard &&other) noexcept;
        Guard &operator=(Guard &&other) noexcept;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard();

        /// Passes the lock on; does nothing when this guard no longer holds it.
        void unlock();
        bool ownsLock() const { return m_state != nullptr; }

    private:
        friend class CoroutineLock;
        explicit Guard(std::shared_ptr<State> state);
        std::shared_ptr<State> m_state;
    };

    class Awaiter
    {
    public:
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        Guard await_resume();

    private:
        friend class CoroutineLock;
        explicit Awaiter(std::shared_ptr<State> state);
        std::shared_ptr<State> m_state;
    };

    CoroutineLock();
    ~CoroutineLock();
    CoroutineLock(const CoroutineLock &) = delete;
    CoroutineLock &operator=(const CoroutineLock &) = delete;

    /// Completes with a guard once every earlier request has released the lock.
    Awaiter acquire();
    bool isLocked() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace voxaly
