#include "page/setting/start_at_login_setting.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "core/notice_queue.h"
#include "core/task.h"
#include "service/autostart_entry.h"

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
    QPointer<StartAtLoginSetting> self(this);
    const QString program = QCoreApplication::applicationFilePath();
    // The file is synced to disk on commit: off the interface thread.
    QFuture<bool> done = QtConcurrent::run(
        [on, program] { return on ? AutostartEntry::write(program) : AutostartEntry::remove(); });
    const bool changed = co_await done;
    if (!changed) {
        NoticeQueue::instance().enqueue(u"Start at login"_s,
                                        on ? u"The app could not be set to start at login."_s
                                           : u"The app could not stop starting at login."_s);
    }
    if (!self)
        co_return;
    self->setState(AutostartEntry::exists());
    Q_EMIT self->settled();
}

void StartAtLoginSetting::setState(bool on)
{
    if (m_startsAtLogin == on)
        return;
    m_startsAtLogin = on;
    Q_EMIT startsAtLoginChanged();
}

} // namespace voxaly
