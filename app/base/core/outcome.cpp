/*
 * Delivers one outcome to one receiver through a state that the copies of a report share; the
 * state's destructor supplies the failure if nothing was told.
 */
#include "outcome.h"

#include <QPromise>

using namespace Qt::StringLiterals;

namespace voxaly {

struct OutcomeReport::State
{
    std::function<void(Outcome)> receiver;
    bool told = false;

    void tell(Outcome outcome)
    {
        // The flag is set before the receiver runs, so a receiver that tells again is ignored.
        if (std::exchange(told, true) || !receiver)
            return;
        receiver(std::move(outcome));
    }
    ~State() { tell({false, u"The action ended without saying what it did."_s}); }
};

OutcomeReport::OutcomeReport(std::function<void(Outcome)> receiver) : m_state(std::make_shared<State>())
{
    m_state->receiver = std::move(receiver);
}

std::pair<OutcomeReport, QFuture<Outcome>> OutcomeReport::awaitable()
{
    // QPromise cannot be copied, but std::function needs a copyable callable, hence the shared
    // pointer.
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    OutcomeReport report([promise](Outcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return {std::move(report), std::move(future)};
}

void OutcomeReport::tell(Outcome outcome) const
{
    if (m_state)
        m_state->tell(std::move(outcome));
}

} // namespace voxaly
