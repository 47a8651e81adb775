#pragma once

#include <QObject>

#include "service_events.h"

namespace voxaly {

/// Shows what the services report (ServiceEvents): the progress overlay, the lost-connection and
/// settings dialogs, notices, and the screens that follow a sign-in or sign-out. The
/// application makes one beside its root view; while none exists, reports reach nobody.
class Presenter : public QObject
{
    Q_OBJECT
public:
    explicit Presenter(QObject *parent = nullptr);

private:
    static void showLostConnection();
    static void askToOpenSettings(ServiceEvents::SettingsPage page, quint64 ticket);
    static void showSignedIn();
    static void showSignedOut();
};

} // namespace voxaly
