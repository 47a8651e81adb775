#include "x11_driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace voxaly::test {

ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs)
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

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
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

QStringList X11Driver::missingTools()
{
    QStringList missing;
    for (const char *tool : {"xdotool", "wmctrl", "xprop", "xwininfo", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

namespace {
QList<X11Driver::WindowId> windowIds(const QByteArray &listed)
{
    QList<X11Driver::WindowId> ids;
    for (const QByteArray &line : listed.split('\n')) {
        bool ok = false;
        const X11Driver::WindowId id = line.trimmed().toULongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}
} // namespace

QList<X11Driver::WindowId> X11Driver::windowsOf(qint64 pid, const QString &title)
{
    return windowIds(runTool(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                              QString::number(pid), QStringLiteral("--name"),
                              u'^' + QRegularExpression::escape(title) + u'$'})
                         .out);
}

QList<X11Driver::WindowId> X11Driver::visibleWindowsOf(qint64 pid)
{
    return windowIds(
        runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid)})
            .out);
}

QRect X11Driver::geometry(WindowId id)
{
    return parseGeometry(xwininfo({QStringLiteral("-id"), hex(id)}));
}

QRect X11Driver::screenGeometry()
{
    return parseGeometry(xwininfo({QStringLiteral("-root")}));
}

QList<int> X11Driver::frameExtents(WindowId id)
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

bool X11Driver::isViewable(WindowId id)
{
    return xwininfo({QStringLiteral("-id"), hex(id)}).contains("Map State: IsViewable");
}

bool X11Driver::isMinimized(WindowId id)
{
    const QByteArray out =
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), hex(id), QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")})
            .out;
    return out.contains("_NET_WM_STATE_HIDDEN") || out.contains("window state: Iconic");
}

X11Driver::WindowId X11Driver::activeWindow()
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
        .out.trimmed()
        .toULongLong();
}

bool X11Driver::requestClose(WindowId id)
{
    return runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), hex(id)}).ok();
}

bool X11Driver::activate(WindowId id)
{
    return runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), hex(id)}).ok();
}

bool X11Driver::key(const QString &keys)
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}).ok();
}

bool X11Driver::click(const QPoint &rootPos)
{
    // No --sync: it waits for pointer motion, which never comes when the pointer is already there.
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(rootPos.x()), QString::number(rootPos.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.15"), QStringLiteral("click"),
                    QStringLiteral("1")})
        .ok();
}

bool X11Driver::scroll(const QPoint &rootPos, int steps)
{
    // Wheel buttons: 4 up, 5 down.
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(rootPos.x()), QString::number(rootPos.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(qAbs(steps)),
                    steps < 0 ? QStringLiteral("4") : QStringLiteral("5")})
        .ok();
}

bool X11Driver::place(WindowId id, const QRect &client)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowsize"), hex(id), QString::number(client.width()),
                    QString::number(client.height()), QStringLiteral("windowmove"), hex(id),
                    QString::number(client.x()), QString::number(client.y())})
        .ok();
}

QImage X11Driver::grab(WindowId id)
{
    const ToolResult r =
        runTool(QStringLiteral("import"), {QStringLiteral("-window"), hex(id), QStringLiteral("png:-")});
    return r.ok() ? QImage::fromData(r.out, "PNG") : QImage();
}

QByteArray X11Driver::xwininfo(const QStringList &arguments)
{
    return runTool(QStringLiteral("xwininfo"), arguments).out;
}

QRect X11Driver::parseGeometry(const QByteArray &info)
{
    const auto field = [&info](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(QString::fromLatin1(info)).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

} // namespace voxaly::test
