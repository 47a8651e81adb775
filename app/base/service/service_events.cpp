/*
 * Pairs each settings question with its answer through a numbered ticket, so that several callers
 * can wait on the one shared object.
 */
#include "service_events.h"

#include <QMetaMethod>

#include "signal_wait.h"

namespace voxaly {

ServiceEvents &ServiceEvents::instance()
{
    static ServiceEvents *events = new ServiceEvents;
    return *events;
}

QCoro::Task<> ServiceEvents::askToOpenSettings(SettingsPage page)
{
    // Nobody to ask: waiting for an answer would never end.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ServiceEvents::settingsQuestion)))
        co_return;
    const quint64 ticket = ++m_lastTicket;
    Q_EMIT settingsQuestion(page, ticket);
    // The signal wakes a waiter whichever ticket was answered; remove() succeeds just for its own,
    // even one answered during the emit above.
    while (!m_answered.remove(ticket)) {
        auto answered = nextSignal(this, &ServiceEvents::settingsQuestionAnswered);
        co_await answered;
    }
}

void ServiceEvents::answerSettingsQuestion(quint64 ticket)
{
    m_answered.insert(ticket);
    Q_EMIT settingsQuestionAnswered(ticket);
}

} // namespace voxaly
