#pragma once

#include <QObject>

namespace voxaly {

class ShortcutController;

/// Shows what the shortcuts and the tray menu report: the recorder screen for the record
/// shortcut, and the window with the screen a menu item asks for. The application makes one
/// beside its root view.
class ShortcutsPresenter : public QObject
{
    Q_OBJECT
public:
    explicit ShortcutsPresenter(QObject *parent = nullptr);

private:
    void attach(ShortcutController *shortcuts);
    static void showAppWith(const QString &screen);
};

} // namespace voxaly
