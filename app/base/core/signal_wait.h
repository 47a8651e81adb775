#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <memory>

namespace voxaly {

namespace detail {

/// What one wait for a signal shares with the connections that may end it.
struct SignalWait
{
    QPromise<bool> promise;
    QMetaObject::Connection connection;
    bool finished = false;

    void finish(bool came)
    {
        if (finished)
            return;
        finished = true;
        QObject::disconnect(connection);
        promise.addResult(came);
        promise.finish();
    }
};

inline constexpr auto acceptAny = [](auto &&...) { return true; };

} // namespace detail

/// Waits for the next emission of @p signal of @p object that @p accept (given the signal's
/// arguments) takes; true when one came, false when @p timeout passed first (a negative one
/// never does) or the object went away.
///
/// Awaiting qCoro(object, signal) instead resumes the coroutine through a queued call: a signal
/// emitted twice before that call is delivered queues a second one, which reaches the awaiter
/// after it is gone and resumes whatever the coroutine waits on by then. Here a later emission
/// finds the wait over and does nothing.
template<typename T, typename Signal, typename Accept = decltype(detail::acceptAny)>
QCoro::Task<bool> nextSignal(T *object, Signal signal,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(-1),
                             Accept accept = detail::acceptAny)
{
    if (!object)
        co_return false;
    auto wait = std::make_shared<detail::SignalWait>();
    wait->promise.start();
    QFuture<bool> came = wait->promise.future();
    wait->connection = QObject::connect(
        object, signal, object,
        [wait, accept](auto &&...args) {
            if (accept(args...))
                wait->finish(true);
        },
        Qt::DirectConnection);
    const QMetaObject::Connection gone =
        QObject::connect(object, &QObject::destroyed, [wait] { wait->finish(false); });
    QTimer timer;
    if (timeout.count() >= 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [wait] { wait->finish(false); });
        timer.start(timeout);
    }
    const bool result = co_await came;
    QObject::disconnect(gone);
    co_return result;
}

} // namespace voxaly
