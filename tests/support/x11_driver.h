#pragma once

// Drives top-level windows from outside, as a user would through the window manager, with the
// standard X11 tools (xdotool, wmctrl, xprop, xwininfo, ImageMagick's import). Tests may block:
// every call runs its tool to completion.

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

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

inline ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs = 15000)
{
    ToolResult result;
    QProcess process;
    process.start(program, arguments);
    result.started = process.waitForStarted(timeoutMs);
    if (!result.started)
        return result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

/// Spins the event loop until @p condition holds or @p timeoutMs passed; returns the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(timeoutMs))
            return condition();
        QTest::qWait(50);
    }
    return true;
}

class X11Driver
{
public:
    using WindowId = qulonglong;

    static QStringList missingTools()
    {
        QStringList missing;
        for (const char *tool : {"xdotool", "wmctrl", "xprop", "xwininfo", "import"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        }
        return missing;
    }

    /// Top-level client windows of process @p pid whose whole title is @p title, mapped or not.
    static QList<WindowId> windowsOf(qint64 pid, const QString &title)
    {
        const ToolResult r = runTool(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--all"),
                                      QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                      u'^' + QRegularExpression::escape(title) + u'$'});
        QList<WindowId> ids;
        for (const QByteArray &line : r.out.split('\n')) {
            bool ok = false;
            const WindowId id = line.trimmed().toULongLong(&ok);
            if (ok)
                ids << id;
        }
        return ids;
    }

    /// Client area in root coordinates.
    static QRect geometry(WindowId id) { return parseGeometry(xwininfo({QStringLiteral("-id"), hex(id)})); }
    static QRect screenGeometry() { return parseGeometry(xwininfo({QStringLiteral("-root")})); }

    /// The window manager's frame around the client: left, right, top, bottom.
    static QList<int> frameExtents(WindowId id)
    {
        const QByteArray out = runTool(QStringLiteral("xprop"),
                                       {QStringLiteral("-id"), hex(id), QStringLiteral("_NET_FRAME_EXTENTS")})
                                   .out;
        QList<int> extents;
        const int eq = out.indexOf('=');
        if (eq < 0)
            return {0, 0, 0, 0};
        for (const QByteArray &part : out.mid(eq + 1).split(','))
            extents << part.trimmed().toInt();
        while (extents.size() < 4)
            extents << 0;
        return extents;
    }

    static bool isViewable(WindowId id)
    {
        return xwininfo({QStringLiteral("-id"), hex(id)}).contains("Map State: IsViewable");
    }

    /// Minimised in the EWMH or ICCCM sense.
    static bool isMinimized(WindowId id)
    {
        const QByteArray out =
            runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), hex(id), QStringLiteral("_NET_WM_STATE"),
                                              QStringLiteral("WM_STATE")})
                .out;
        return out.contains("_NET_WM_STATE_HIDDEN") || out.contains("window state: Iconic");
    }

    static WindowId activeWindow()
    {
        return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
            .out.trimmed()
            .toULongLong();
    }

    /// The title bar's close button: the window manager asks the client to close (WM_DELETE_WINDOW).
    static bool requestClose(WindowId id)
    {
        return runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hex(id)}).ok();
    }

    /// What clicking the window in a task bar does: _NET_ACTIVE_WINDOW through the window manager.
    static bool activate(WindowId id)
    {
        return runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), hex(id)}).ok();
    }

    /// Types @p keys (xdotool names, e.g. "Escape", "Return") into the focused window.
    static bool key(const QString &keys)
    {
        return runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}).ok();
    }

    static bool click(const QPoint &rootPos)
    {
        // No --sync: it waits for pointer motion, which never comes when the pointer is already there.
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QString::number(rootPos.x()),
                        QString::number(rootPos.y()), QStringLiteral("sleep"), QStringLiteral("0.15"),
                        QStringLiteral("click"), QStringLiteral("1")})
            .ok();
    }

    /// The window's current content as the screen shows it.
    static QImage grab(WindowId id)
    {
        const ToolResult r =
            runTool(QStringLiteral("import"), {QStringLiteral("-window"), hex(id), QStringLiteral("png:-")});
        return r.ok() ? QImage::fromData(r.out, "PNG") : QImage();
    }

    static QString hex(WindowId id) { return QStringLiteral("0x") + QString::number(id, 16); }

private:
    static QByteArray xwininfo(const QStringList &arguments)
    {
        return runTool(QStringLiteral("xwininfo"), arguments).out;
    }

    static QRect parseGeometry(const QByteArray &info)
    {
        const auto field = [&info](const char *name) {
            const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(QString::fromLatin1(info)).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                     field("Height"));
    }
};

} // namespace voxaly::test
