#include "application_exit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <exception>
#include <utility>

#include "logging.h"
#include "note_store.h"
#include "recording_ledger.h"
#include "task.h"
#include "tray_facility.h"
#include "window_facility.h"

namespace voxaly {

namespace {

QCoro::Task<> exitOnceStored()
{
    try {
        // First, so that the icon goes the moment the user asks, not after the waits below.
        auto removal = TrayFacility::instance().destroy();
        co_await removal;
    } catch (const std::exception &e) {
        qCInfo(lcCore).noquote() << "No tray icon to remove:" << e.what();
    }
    // Every change is in the pending-notes file already; a short wait lets a brief lock of the
    // database pass, so that the next start has nothing left to apply.
    const QDeadlineTimer deadline(std::chrono::seconds(3));
    NoteStore &store = NoteStore::instance();
    auto stored = store.waitStored(store.lastQueuedSerial(), std::chrono::seconds(3));
    co_await stored;
    // The recordings list likewise: a row not written is a recording sent twice or never.
    auto listed = RecordingLedger::instance().flushed(std::chrono::milliseconds(deadline.remainingTime()));
    co_await listed;
    try {
        detach(WindowFacility::instance().close());
    } catch (const std::exception &) {
        // No window yet: nothing to close.
    }
    QCoreApplication::exit(0);
}

} // namespace

void exitApplication()
{
    // The tray, the window, Ctrl+Q and a second start may all ask at once: one exit is enough.
    static bool exiting = false;
    if (std::exchange(exiting, true))
        return;
    detach(exitOnceStored());
}

} // namespace voxaly
