#pragma once

// Drives top-level windows from outside, as a user would through the window manager, with the
// standard X11 tools (xdotool, wmctrl, xprop, xwininfo, ImageMagick's import). Tests may block:
// every call runs its tool to completion.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace voxaly::test {

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return started && exitCode == 0; }
};

ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs = 15000);

/// Spins the event loop until @p condition holds or @p timeoutMs passed; returns the condition.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);

class X11Driver
{
public:
    using WindowId = qulonglong;

    static QStringList missingTools();

    /// Top-level client windows of process @p pid whose whole title is @p title, mapped or not.
    static QList<WindowId> windowsOf(qint64 pid, const QString &title);

    /// The windows of process @p pid that show now (the program's window, a menu it opened).
    static QList<WindowId> visibleWindowsOf(qint64 pid);

    /// Client area in root coordinates.
    static QRect geometry(WindowId id);
    static QRect screenGeometry();

    /// The window manager's frame around the client: left, right, top, bottom.
    static QList<int> frameExtents(WindowId id);

    static bool isViewable(WindowId id);

    /// Minimised in the EWMH or ICCCM sense.
    static bool isMinimized(WindowId id);

    static WindowId activeWindow();

    /// The title bar's close button: the window manager asks the client to close (WM_DELETE_WINDOW).
    static bool requestClose(WindowId id);

    /// What clicking the window in a task bar does: _NET_ACTIVE_WINDOW through the window manager.
    static bool activate(WindowId id);

    /// Types @p keys (xdotool names, e.g. "Escape", "Return") into the focused window.
    static bool key(const QString &keys);

    static bool click(const QPoint &rootPos);

    /// Turns the mouse wheel over @p rootPos: @p steps notches, down when positive.
    static bool scroll(const QPoint &rootPos, int steps);

    /// Asks the window manager to give @p id this size, then this place, as a user dragging
    /// its frame would.
    static bool place(WindowId id, const QRect &client);

    /// The window's current content as the screen shows it.
    static QImage grab(WindowId id);

    static QString hex(WindowId id) { return QStringLiteral("0x") + QString::number(id, 16); }

private:
    static QByteArray xwininfo(const QStringList &arguments);

    static QRect parseGeometry(const QByteArray &info);
};

} // namespace voxaly::test
