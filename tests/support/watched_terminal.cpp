#include "watched_terminal.h"

#include <QFile>

#include "child_process.h"

using namespace Qt::StringLiterals;

namespace voxaly::test {

namespace {
// `read -t` returns at each tick and whenever a signal interrupts it, so the loop goes on
// after an interrupt as a shell's foreground program would.
const QString kProgram = uR"(trap 'echo INT >> "$RECORD"' INT
printf '%s\n' "$FIRST_LINE"
: > "$READY"
while :; do
    if read -r -t 0.2 line; then echo "GOT $line" >> "$RECORD"; fi
done)"_s;
} // namespace

WatchedTerminal::~WatchedTerminal()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool WatchedTerminal::start(const QString &firstLine)
{
    if (!m_dir.isValid())
        return false;
    const QString ready = m_dir.filePath(u"ready"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"RECORD"_s, m_dir.filePath(u"record"_s));
    env.insert(u"READY"_s, ready);
    env.insert(u"FIRST_LINE"_s, firstLine);
    m_process.setProcessEnvironment(env);
    const QString title = u"watched terminal"_s;
    m_process.start(u"xterm"_s, {u"-T"_s, title, u"-fn"_s, u"fixed"_s, u"-geometry"_s, u"70x8+40+60"_s,
                                 u"-e"_s, u"bash"_s, u"-c"_s, kProgram});
    if (!m_process.waitForStarted(15000))
        return false;
    endWithTheTest(m_process);
    if (!waitUntil([&] { return QFile::exists(ready); }, 30000))
        return false;
    if (!waitUntil(
            [&] {
                const QList<X11Driver::WindowId> ids = X11Driver::windowsOf(m_process.processId(), title);
                m_window = ids.value(0);
                return m_window != 0 && X11Driver::isViewable(m_window);
            },
            30000))
        return false;
    return focus();
}

bool WatchedTerminal::focus()
{
    X11Driver::activate(m_window);
    return waitUntil([&] { return X11Driver::activeWindow() == m_window; }, 15000);
}

bool WatchedTerminal::clickFirstRow(int column, int times)
{
    const int x = kBorder + column * kCellWidth + kCellWidth / 2;
    const int y = kBorder + kCellHeight / 2;
    return runTool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, QString::number(m_window),
                                  QString::number(x), QString::number(y), u"sleep"_s, u"0.15"_s, u"click"_s,
                                  u"--repeat"_s, QString::number(times), u"--delay"_s, u"60"_s, u"1"_s})
        .ok();
}

bool WatchedTerminal::doubleClickWord(int column)
{
    return clickFirstRow(column, 2);
}

bool WatchedTerminal::tripleClickFirstLine()
{
    return clickFirstRow(0, 3);
}

bool WatchedTerminal::typeLine(const QString &line)
{
    // Into the focused window: xterm ignores the synthetic events that `--window` sends. On a
    // loaded machine another window (a compositor's, mapped late) can take the focus between
    // the check and the keys; the line is typed again only when none of it arrived.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const qsizetype before = record().size();
        if (!focus() || !runTool(u"xdotool"_s, {u"type"_s, line}).ok() ||
            !runTool(u"xdotool"_s, {u"key"_s, u"Return"_s}).ok())
            return false;
        if (waitUntil([&] { return record().size() > before; }, 10000))
            return true;
    }
    return false;
}

QStringList WatchedTerminal::record() const
{
    QFile file(m_dir.filePath(u"record"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace voxaly::test
