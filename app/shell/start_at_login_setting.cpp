/*
 * Keeps a yes-or-no switch in step with the autostart entry on disk. setStartsAtLogin starts
 * change as a detached task, change writes or removes the entry on a worker thread, and setState
 * then publishes what is found on disk. Requests that arrive during a write are folded into
 * m_wanted, so one task does the writing for them.
 */
#include "start_at_login_setting.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

#include "autostart_entry.h"
#include "notice_queue.h"
#include "task.h"

using namespace Qt::StringLiterals;

namespace voxaly {

StartAtLoginSetting::StartAtLoginSetting(QObject *parent)
    : QObject(parent), m_startsAtLogin(AutostartEntry::exists())
{
}

void StartAtLoginSetting::setStartsAtLogin(bool on)
{
    detach(change(on));
}

QCoro::Task<> StartAtLoginSetting::change(bool on)
{
    if (m_changing) {
        // Two writers could finish in either order: the newest wish runs after this one.
        m_wanted = on;
        co_return;
    }
    m_changing = true;
    QPointer<StartAtLoginSetting> self(this);
    const QString program = QCoreApplication::applicationFilePath();
    std::optional<bool> next = on;
    while (next) {
        const bool wanted = *next;
        // The file is synced to disk on commit: off the interface thread.
        QFuture<bool> done = QtConcurrent::run(
            [wanted, program] { return wanted ? AutostartEntry::write(program) : AutostartEntry::remove(); });
        const bool changed = co_await done;
        if (!changed) {
            NoticeQueue::instance().enqueue(u"Start at login"_s,
                                            wanted ? u"The app could not be set to start at login."_s
                                                   : u"The app could not stop starting at login."_s);
        }
        // The object may be destroyed while the worker runs, so no member is touched before this
        // check.
        if (!self)
            co_return;
        // If calls for off and then on arrive during a write, m_wanted ends as on: the loop runs
        // once more with on, and off is never written.
        next = std::exchange(self->m_wanted, std::nullopt);
    }
    m_changing = false;
    setState(AutostartEntry::exists());
    Q_EMIT settled();
}

void StartAtLoginSetting::setState(bool on)
{
    if (m_startsAtLogin == on)
        return;
    m_startsAtLogin = on;
    Q_EMIT startsAtLoginChanged();
}

} // namespace voxaly
