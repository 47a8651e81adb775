#include "host_under_test.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include "child_process.h"

namespace voxaly::test {

HostUnderTest::HostUnderTest()
{
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray chunk = m_process.readAllStandardError();
        m_log += chunk;
        m_wholeLog += chunk;
    });
}

HostUnderTest::~HostUnderTest()
{
    stop();
}

QProcessEnvironment HostUnderTest::environment(const QString &origin)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VOXALY_API_BASE_URL"), origin + QStringLiteral("v1/"));
    env.insert(QStringLiteral("VOXALY_WEB_APP_URL"), origin + QStringLiteral("app/"));
    env.insert(QStringLiteral("VOXALY_WEBSITE_URL"), origin + QStringLiteral("site"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

HostUnderTest::SecondRun HostUnderTest::runSecond(const QProcessEnvironment &env,
                                                  const QStringList &arguments, int timeoutMs)
{
    QProcess second;
    second.setProcessEnvironment(env);
    endWithTheTest(second);
    QSignalSpy finished(&second, &QProcess::finished);
    second.start(program(), arguments);
    SecondRun run;
    run.ended = finished.wait(timeoutMs);
    if (run.ended && second.exitStatus() == QProcess::NormalExit)
        run.status = second.exitCode();
    run.out = QString::fromUtf8(second.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(second.readAllStandardError()).trimmed();
    return run;
}

bool HostUnderTest::launch(const QProcessEnvironment &env)
{
    m_log.clear();
    m_application.clear();
    m_process.setProcessEnvironment(env);
    endWithTheTest(m_process);
    m_process.start(m_program, {});
    return m_process.waitForStarted(StepTimeout);
}

bool HostUnderTest::start(const QProcessEnvironment &env)
{
    if (!launch(env))
        return false;
    if (!waitUntil(
            [&] {
                m_application = m_atspi.applicationOf(m_process.processId()).value_or(QString());
                return !m_application.isEmpty();
            },
            StartTimeout))
        return false;
    // A Wayland client's windows are the compositor's: nothing of them shows on the X server.
    // The caller waits for a screen instead.
    if (env.value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("wayland"))
        return true;
    QList<X11Driver::WindowId> windows;
    if (!waitUntil(
            [&] {
                windows = X11Driver::windowsOf(m_process.processId(), windowTitle());
                return windows.size() == 1 && X11Driver::isViewable(windows.constFirst());
            },
            StartTimeout))
        return false;
    return X11Driver::activate(windows.constFirst());
}

void HostUnderTest::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void HostUnderTest::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

std::optional<int> HostUnderTest::waitForExit(int timeoutMs)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return std::nullopt;
    if (m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}

QStringList HostUnderTest::screens() const
{
    static const QRegularExpression re(QStringLiteral("Screen shown: (\\S+)"));
    QStringList shown;
    for (const QByteArray &line : m_log.split('\n')) {
        if (const auto match = re.match(QString::fromUtf8(line)); match.hasMatch())
            shown << match.captured(1);
    }
    return shown;
}

bool HostUnderTest::waitForScreen(const QString &screen, qsizetype after, int timeoutMs)
{
    return waitUntil([&] { return screens().mid(after).contains(screen); }, timeoutMs);
}

std::optional<X11Driver::WindowId> HostUnderTest::window() const
{
    const QList<X11Driver::WindowId> ids = X11Driver::windowsOf(m_process.processId(), windowTitle());
    if (ids.size() != 1)
        return std::nullopt;
    return ids.constFirst();
}

std::optional<AccessibleNode> HostUnderTest::waitForNode(const QString &name, const QString &role,
                                                         bool topmost, int timeoutMs)
{
    std::optional<AccessibleNode> node;
    waitUntil(
        [&] {
            node = m_atspi.find(m_application, name, role, topmost);
            return node.has_value() && !node->extents.isEmpty();
        },
        timeoutMs);
    return node;
}

std::optional<AccessibleNode> HostUnderTest::findNode(const QString &name, const QString &role,
                                                      bool topmost) const
{
    auto node = m_atspi.find(m_application, name, role, topmost);
    if (node && node->extents.isEmpty())
        node.reset();
    return node;
}

bool HostUnderTest::inTransition() const
{
    return m_log.lastIndexOf("Screen transition started") > m_log.lastIndexOf("Screen transition ended");
}

bool HostUnderTest::press(const QString &name, const QString &role, bool topmost)
{
    // Found over AT-SPI only once the program has run the change that shows the node, so the
    // start of its transition is in the log by now.
    if (!waitForNode(name, role, topmost) || !waitUntil([this] { return !inTransition(); }, StepTimeout))
        return false;
    const auto node = findNode(name, role, topmost);
    return node && X11Driver::click(node->extents.center());
}

bool HostUnderTest::pressFor(const QString &screen, const QString &name, const QString &role, bool topmost)
{
    const qsizetype shown = screens().size();
    return press(name, role, topmost) && waitForScreen(screen, shown);
}

bool HostUnderTest::activate(const QString &name, const QString &role, bool topmost)
{
    if (!waitForNode(name, role, topmost) || !waitUntil([this] { return !inTransition(); }, StepTimeout))
        return false;
    const auto node = findNode(name, role, topmost);
    return node && m_atspi.doAction(*node);
}

QString HostUnderTest::describe() const
{
    QStringList nodes;
    for (const AccessibleNode &node : m_atspi.showingNodes(m_application)) {
        if (!node.name.isEmpty() || node.role.contains(QStringLiteral("button")))
            nodes << QStringLiteral("%1 (%2 %3,%4 %5x%6)")
                         .arg(node.name, node.role)
                         .arg(node.extents.x())
                         .arg(node.extents.y())
                         .arg(node.extents.width())
                         .arg(node.extents.height());
    }
    return QStringLiteral("showing: ") + nodes.join(QStringLiteral(" | ")) + QStringLiteral("\nlog:\n") +
           QString::fromUtf8(m_log);
}

QString HostUnderTest::missingPrerequisites(const QStringList &tools) const
{
    QStringList missing = X11Driver::missingTools();
    for (const QString &tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    }
    if (!QFileInfo::exists(m_program))
        missing << m_program;
    if (!m_atspi.isConnected())
        missing << QStringLiteral("the accessibility bus");
    QCoreApplication::setApplicationName(QStringLiteral("voxaly-desktop-companion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Voxaly"));
    return missing.join(QStringLiteral(", "));
}

} // namespace voxaly::test
