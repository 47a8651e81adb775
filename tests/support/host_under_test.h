#pragma once

// The host program as system tests drive it: started with the accessibility bridge on, its
// screens followed through its log, what it shows read over AT-SPI and pressed through the
// X server like a user would.

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

#include "atspi_driver.h"
#include "child_process.h"
#include "x11_driver.h"

namespace voxaly::test {

class HostUnderTest : public QObject
{
public:
    static constexpr int StartTimeout = 60000;
    static constexpr int StepTimeout = 30000;

    HostUnderTest()
    {
        connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
            const QByteArray chunk = m_process.readAllStandardError();
            m_log += chunk;
            m_wholeLog += chunk;
        });
    }
    ~HostUnderTest() override { stop(); }

    static QString program() { return QStringLiteral(VOXALY_BINARY_DIR "/host/voxaly-desktop-companion"); }
    /// Drives another copy of the program, e.g. an installed one.
    void setProgram(const QString &path) { m_program = path; }

    /// The test's own environment pointed at the service at @p origin.
    static QProcessEnvironment environment(const QString &origin)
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

    /// Starts the program and waits until its one window shows and is active.
    bool start(const QProcessEnvironment &env)
    {
        m_log.clear();
        m_process.setProcessEnvironment(env);
        endWithTheTest(m_process);
        m_process.start(m_program, {});
        if (!m_process.waitForStarted(StepTimeout))
            return false;
        if (!waitUntil(
                [&] {
                    m_application = m_atspi.applicationOf(m_process.processId()).value_or(QString());
                    return !m_application.isEmpty();
                },
                StartTimeout))
            return false;
        QList<X11Driver::WindowId> windows;
        if (!waitUntil(
                [&] {
                    windows = X11Driver::windowsOf(m_process.processId(),
                                                   QStringLiteral("Voxaly Desktop Companion"));
                    return windows.size() == 1 && X11Driver::isViewable(windows.constFirst());
                },
                StartTimeout))
            return false;
        return X11Driver::activate(windows.constFirst());
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    /// Ends the program at once, as a crash or a power cut would: nothing of it runs on.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    /// Waits until the program has ended by itself; its exit code, or nothing when it still
    /// runs or crashed.
    std::optional<int> waitForExit(int timeoutMs = StepTimeout)
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
            return std::nullopt;
        if (m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }
    /// What the program logged since its last start; wholeLog() over all its starts.
    const QByteArray &log() const { return m_log; }
    const QByteArray &wholeLog() const { return m_wholeLog; }

    /// The screens shown since the last start, in order.
    QStringList screens() const
    {
        static const QRegularExpression re(QStringLiteral("Screen shown: (\\S+)"));
        QStringList shown;
        for (const QByteArray &line : m_log.split('\n')) {
            if (const auto match = re.match(QString::fromUtf8(line)); match.hasMatch())
                shown << match.captured(1);
        }
        return shown;
    }

    /// Waits until @p screen is shown after the first @p after screens.
    bool waitForScreen(const QString &screen, qsizetype after = 0)
    {
        return waitUntil([&] { return screens().mid(after).contains(screen); }, StartTimeout);
    }

    static constexpr bool Topmost = true;

    /// Waits until a node named @p name (of @p role, when given) shows; with @p topmost the
    /// one drawn on top.
    std::optional<AccessibleNode> waitForNode(const QString &name, const QString &role = {},
                                              bool topmost = false, int timeoutMs = StepTimeout)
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

    /// The node named @p name showing now, without waiting.
    std::optional<AccessibleNode> findNode(const QString &name, const QString &role = {},
                                           bool topmost = false) const
    {
        auto node = m_atspi.find(m_application, name, role, topmost);
        if (node && node->extents.isEmpty())
            node.reset();
        return node;
    }

    /// Clicks the middle of what waitForNode finds.
    bool press(const QString &name, const QString &role = {}, bool topmost = false)
    {
        const auto node = waitForNode(name, role, topmost);
        return node && X11Driver::click(node->extents.center());
    }

    QList<AccessibleNode> showingNodes() const { return m_atspi.showingNodes(m_application); }

    /// What shows and what was logged, for failure messages.
    QString describe() const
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

    /// What keeps this desktop from running the host for a test, or nothing. Also gives the
    /// test the host's names, so that both open the same preference database.
    QString missingPrerequisites(const QStringList &tools) const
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

private:
    QString m_program = program();
    QProcess m_process;
    QByteArray m_log;
    QByteArray m_wholeLog;
    QString m_application;
    AtspiDriver m_atspi;
};

} // namespace voxaly::test
