#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

namespace voxaly {

/// What the services have to tell the user. Services only emit here; the presenter beside the
/// root view turns it into the overlay, dialogs, notices and screen changes, so no service
/// depends on a screen.
class ServiceEvents : public QObject
{
    Q_OBJECT
public:
    /// The settings in which a refused permission can be granted.
    enum class SettingsPage { Microphone, Notifications };
    Q_ENUM(SettingsPage)

    static ServiceEvents &instance();

    /// Asks the user whether to open @p page. Completes once the question has been answered, or
    /// at once when no interface is there to ask it.
    QCoro::Task<> askToOpenSettings(SettingsPage page);
    /// The interface has closed the question @p ticket.
    void answerSettingsQuestion(quint64 ticket);

Q_SIGNALS:
    /// A request that belongs to a screen started; the overlay covers the window.
    void busyStarted();
    /// Such a request ended; the overlay goes, whatever else still runs.
    void busyEnded();
    /// A request found no connection or got no answer in time.
    void connectionLost();
    /// A short notice for the user; at the top when @p atTop.
    void noticeForUser(const QString &title, const QString &message, bool atTop);
    /// See askToOpenSettings().
    void settingsQuestion(voxaly::ServiceEvents::SettingsPage page, quint64 ticket);
    /// The session has been stored: the signed-in screens take over.
    void signedIn();
    /// The session has ended on this computer: the landing screen takes over.
    void signedOut();

    void settingsQuestionAnswered(quint64 ticket);

private:
    ServiceEvents() = default;
    quint64 m_lastTicket = 0;
    QSet<quint64> m_answered;
};

} // namespace voxaly
