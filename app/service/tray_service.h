#pragma once

#include <QCoroTask>
#include <QObject>

namespace voxaly {

/// The application's icon and menu in the system tray: recording state, start/stop, summary
/// slots, every format over the selected text, and Quit.
class TrayService : public QObject
{
    Q_OBJECT
public:
    static TrayService &instance();

    /// Sets up or refreshes the icon, the menu and the subscriptions; may run many times.
    QCoro::Task<> init();

private:
    TrayService() = default;
};

} // namespace voxaly
