#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <deque>

namespace voxaly {

/// The short notices: one on screen at a time, the others wait in order of request.
class NoticeQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// @brief Whether a notice is on screen.
    Q_PROPERTY(bool showing READ isShowing NOTIFY currentChanged)
    /// @brief Title of the notice on screen (kept while it slides out).
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    /// @brief Message of the notice on screen.
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    /// @brief Whether the notice stands at the top of the window instead of the bottom.
    Q_PROPERTY(bool atTop READ atTop NOTIFY currentChanged)
    /// @brief Notices waiting behind the one on screen.
    Q_PROPERTY(int pending READ pending NOTIFY currentChanged)
public:
    static constexpr int SlideMs = 300;
    static constexpr int StayMs = 3000;

    static NoticeQueue &instance();
    static NoticeQueue *create(QQmlEngine *, QJSEngine *);

    bool isShowing() const { return m_showing; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    bool atTop() const { return m_atTop; }
    int pending() const { return int(m_queue.size()); }

    void enqueue(const QString &title, const QString &message, bool atTop = false);
    /// @brief Takes the notice on screen away early (a swipe or a back request).
    Q_INVOKABLE void dismiss();
    /// Drops every notice at once; for tests.
    void clear();

Q_SIGNALS:
    void currentChanged();
    void noticeShown(const QString &title, const QString &message);

private:
    NoticeQueue();
    void showNext();

    struct Notice
    {
        QString title;
        QString message;
        bool atTop = false;
    };
    std::deque<Notice> m_queue;
    bool m_showing = false;
    bool m_leaving = false;
    QString m_title;
    QString m_message;
    bool m_atTop = false;
    QTimer m_stayTimer;
    QTimer m_leaveTimer;
};

} // namespace voxaly
