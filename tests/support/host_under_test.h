#pragma once

// The host program as system tests drive it: started with the accessibility bridge on, its
// screens followed through its log, what it shows read over AT-SPI and pressed through the
// X server like a user would.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

#include "atspi_driver.h"
#include "x11_driver.h"

namespace voxaly::test {

class HostUnderTest : public QObject
{
public:
    /// How a second run of the program (a hand-over, a remote-control command) ended.
    struct SecondRun
    {
        bool ended = false;
        /// The exit code; -1 when it crashed or was still running.
        int status = -1;
        QString out;
        QString err;
    };

    static constexpr int StartTimeout = 60000;
    static constexpr int StepTimeout = 30000;

    HostUnderTest();
    ~HostUnderTest() override;

    static QString program() { return QStringLiteral(VOXALY_BINARY_DIR "/host/voxaly-desktop-companion"); }
    /// Drives another copy of the program, e.g. an installed one.
    void setProgram(const QString &path) { m_program = path; }

    /// The test's own environment pointed at the service at @p origin.
    static QProcessEnvironment environment(const QString &origin);

    /// The title of the program's one window.
    static QString windowTitle() { return QStringLiteral("Voxaly Desktop Companion"); }

    /// Runs the program once more with @p arguments and waits until it ends. The loop runs
    /// meanwhile: the test's own servers (notifications, portals) answer the running instance.
    static SecondRun runSecond(const QProcessEnvironment &env, const QStringList &arguments,
                               int timeoutMs = StartTimeout);

    /// Starts the program and waits until its one window shows and is active. With
    /// QT_QPA_PLATFORM=wayland in @p env, it joins the test desktop's Wayland session.
    bool start(const QProcessEnvironment &env);
    /// Starts the program and returns once its process runs, before it shows anything.
    bool launch(const QProcessEnvironment &env);

    void stop();

    /// Ends the program at once, as a crash or a power cut would: nothing of it runs on.
    void kill();

    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    /// Waits until the program has ended by itself; its exit code, or nothing when it still
    /// runs or crashed.
    std::optional<int> waitForExit(int timeoutMs = StepTimeout);
    /// What the program logged since its last start; wholeLog() over all its starts.
    const QByteArray &log() const { return m_log; }
    const QByteArray &wholeLog() const { return m_wholeLog; }

    /// The screens shown since the last start, in order.
    QStringList screens() const;

    /// Waits until @p screen is shown after the first @p after screens.
    bool waitForScreen(const QString &screen, qsizetype after = 0, int timeoutMs = StartTimeout);

    /// The program's one window on the X server, or nothing while it has none or several.
    std::optional<X11Driver::WindowId> window() const;

    static constexpr bool Topmost = true;

    /// Waits until a node named @p name (of @p role, when given) shows; with @p topmost the
    /// one drawn on top.
    std::optional<AccessibleNode> waitForNode(const QString &name, const QString &role = {},
                                              bool topmost = false, int timeoutMs = StepTimeout);

    /// The node named @p name showing now, without waiting.
    std::optional<AccessibleNode> findNode(const QString &name, const QString &role = {},
                                           bool topmost = false) const;

    /// Whether the screens are changing now, as far as the log has told.
    bool inTransition() const;

    /// Clicks the middle of what waitForNode finds, once no change of screens is under way:
    /// a screen fading in drops clicks.
    bool press(const QString &name, const QString &role = {}, bool topmost = false);

    /// Presses @p name as press() does and waits until @p screen shows after it.
    bool pressFor(const QString &screen, const QString &name, const QString &role = {}, bool topmost = false);

    /// Presses what waitForNode finds through its accessible action, once no change of screens
    /// is under way; for windows the X server cannot reach (a Wayland client's).
    bool activate(const QString &name, const QString &role = {}, bool topmost = false);
    QList<AccessibleNode> showingNodes() const { return m_atspi.showingNodes(m_application); }

    /// The text @p node holds (an edit field's content), as a screen reader reads it.
    std::optional<QString> textOf(const AccessibleNode &node) const { return m_atspi.text(node); }

    /// What shows and what was logged, for failure messages.
    QString describe() const;

    /// What keeps this desktop from running the host for a test, or nothing. Also gives the
    /// test the host's names, so that both open the same preference database.
    QString missingPrerequisites(const QStringList &tools) const;

private:
    QString m_program = program();
    QProcess m_process;
    QByteArray m_log;
    QByteArray m_wholeLog;
    QString m_application;
    AtspiDriver m_atspi;
};

} // namespace voxaly::test
