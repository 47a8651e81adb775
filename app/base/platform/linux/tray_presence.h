#pragma once

#include <QCoroTask>
#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace voxaly {

/// Whether the desktop offers a tray, found without asking Qt: Qt settles on a
/// StatusNotifierItem or an XEmbed icon when it makes its first one and never looks again, so an
/// icon made before the desktop's panel is up would stay out of a StatusNotifierItem tray.
class TrayPresence : public QObject
{
    Q_OBJECT
public:
    TrayPresence();
    ~TrayPresence() override;

    /// A StatusNotifierItem host registered with the session's watcher, or (on X11) an XEmbed
    /// tray manager on the screen.
    QCoro::Task<bool> offered();

    /// Follows the bus and the screen for a tray to arrive; maybeArrived() follows every sign of
    /// one, also one that came just before the call. Stops with stopListening().
    void listen();
    void stopListening();

Q_SIGNALS:
    void maybeArrived();

private Q_SLOTS:
    void onHostRegistered();

private:
    QCoro::Task<bool> statusNotifierHost();
    bool xembedManager() const;
    void listenToScreen();
    void readScreenEvents();

    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    bool m_listening = false;
    // A connection of our own to the X server while listening: the tray's announcement goes to
    // clients that select StructureNotify on the root window, which Qt's connection need not.
    xcb_connection_t *m_screen = nullptr;
    QSocketNotifier *m_screenEvents = nullptr;
    quint32 m_trayAtom = 0;
    quint32 m_managerAtom = 0;
};

} // namespace voxaly
