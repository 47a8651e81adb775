/*
 * Shows queued notices in turn by means of two single-shot timers: showNext starts the stay timer,
 * which ends in dismiss, and dismiss starts the leave timer, which ends in showNext. A new notice
 * appears at once only when none is showing or leaving.
 */
#include "notice_queue.h"

namespace voxaly {

NoticeQueue::NoticeQueue()
{
    m_stayTimer.setSingleShot(true);
    // The slide in counts as part of the interval: 300 + 3000 = 3300 ms from showNext to dismiss.
    m_stayTimer.setInterval(SlideMs + StayMs);
    connect(&m_stayTimer, &QTimer::timeout, this, &NoticeQueue::dismiss);
    // The next notice waits until the previous one has slid out.
    m_leaveTimer.setSingleShot(true);
    m_leaveTimer.setInterval(SlideMs);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] {
        m_leaving = false;
        showNext();
    });
}

NoticeQueue &NoticeQueue::instance()
{
    static NoticeQueue *queue = new NoticeQueue;
    return *queue;
}

NoticeQueue *NoticeQueue::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void NoticeQueue::enqueue(const QString &title, const QString &message, bool atTop)
{
    m_queue.push_back({title, message, atTop});
    if (!m_showing && !m_leaving)
        showNext();
    else
        Q_EMIT currentChanged();
}

void NoticeQueue::showNext()
{
    if (m_queue.empty())
        return;
    Notice next = std::move(m_queue.front());
    m_queue.pop_front();
    m_title = next.title;
    m_message = next.message;
    m_atTop = next.atTop;
    m_showing = true;
    m_stayTimer.start();
    Q_EMIT currentChanged();
    Q_EMIT noticeShown(m_title, m_message);
}

void NoticeQueue::dismiss()
{
    // A second call during the slide out must not restart the leave timer, which would delay the
    // next notice.
    if (!m_showing)
        return;
    m_stayTimer.stop();
    m_showing = false;
    m_leaving = true;
    m_leaveTimer.start();
    Q_EMIT currentChanged();
}

void NoticeQueue::clear()
{
    m_queue.clear();
    m_stayTimer.stop();
    m_leaveTimer.stop();
    m_showing = false;
    m_leaving = false;
    Q_EMIT currentChanged();
}

} // namespace voxaly
