#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace voxaly {

/// What an action did, in words for whoever asked for it.
struct Outcome
{
    bool ok = false;
    QString message;
};

/// Where an action tells what it did, once it has happened. Copies share one telling: the first
/// counts, later ones are ignored. An action that ends without telling (it was dropped, or gave
/// up on a path that says nothing) tells a failure when the last copy goes, so the one who asked
/// never waits forever. A default report tells no one.
class OutcomeReport
{
public:
    OutcomeReport() = default;
    explicit OutcomeReport(std::function<void(Outcome)> receiver);

    /// A report, and the future its outcome arrives in.
    static std::pair<OutcomeReport, QFuture<Outcome>> awaitable();

    void tell(Outcome outcome) const;
    void succeeded(QString message) const { tell({true, std::move(message)}); }
    void failed(QString message) const { tell({false, std::move(message)}); }
    /// Whether someone is told (a default report tells no one).
    bool isListened() const { return bool(m_state); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace voxaly
