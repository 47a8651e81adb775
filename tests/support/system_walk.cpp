#include "system_walk.h"

#include <QProcess>

#include "service/preference_store.h"
#include "system_steps.h"
#include "x11_driver.h"

namespace voxaly::test {

const char *SystemWalk::absentDesktop(Needs needs)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        (needs == Sound && qEnvironmentVariableIsEmpty("PULSE_SERVER")))
        return "needs the desktop of scripts/with-testenv.sh";
    return nullptr;
}

SystemWalk::SystemWalk(HostUnderTest &host, RecordingNotificationServer &notifications)
    : m_host(host), m_notifications(notifications)
{
}

QString SystemWalk::prepare(const QStringList &tools)
{
    QString missing = m_host.missingPrerequisites(tools);
    const auto add = [&missing](const QString &what) {
        missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + what;
    };
    if (!m_dir.isValid())
        add(QStringLiteral("a temporary folder"));
    // Without an owner of its own the bus would start the desktop's notification server, which
    // would keep the name from the tests after this one.
    if (!m_notifications.start())
        add(QStringLiteral("the notification server's name on the session bus"));
    return missing;
}

void SystemWalk::darkThemeWhenAsked()
{
    if (qEnvironmentVariableIsSet("VOXALY_FLOW_DARK"))
        PreferenceStore::setString(QStringLiteral("themeMode"), QStringLiteral("dark"));
}

bool SystemWalk::makeSpeech(const QString &sentence)
{
    m_speech = m_dir.filePath(QStringLiteral("speech.wav"));
    return QProcess::execute(QStringLiteral("espeak-ng"),
                             {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                              QStringLiteral("130"), QStringLiteral("-w"), m_speech, sentence}) == 0;
}

bool SystemWalk::speak() const
{
    return !m_speech.isEmpty() && runTool(QStringLiteral("paplay"), {m_speech}, 60000).ok();
}

bool SystemWalk::startAtNotes(const QProcessEnvironment &env)
{
    return m_host.start(env) && m_host.waitForScreen(QStringLiteral("MainHomeScreen"));
}

bool SystemWalk::startRecording()
{
    const qsizetype told = m_notifications.calls.size();
    const qsizetype shown = m_host.screens().size();
    // The test answers the notifications: it must not be busy playing the speech until the
    // recorder has been told it may start.
    return m_host.press(QStringLiteral("Start Recording")) &&
           m_host.waitForScreen(QStringLiteral("RecorderScreen"), shown) &&
           m_notifications.waitNotified(QStringLiteral("Recording Started"), {}, HostUnderTest::StepTimeout,
                                        told);
}

bool SystemWalk::stopRecording()
{
    const qsizetype told = m_notifications.calls.size();
    return m_host.press(QStringLiteral("Stop Recording"), QStringLiteral("push button")) &&
           m_notifications.waitNotified(QStringLiteral("Recording Stopped"), {}, HostUnderTest::StepTimeout,
                                        told);
}

bool SystemWalk::recordNote()
{
    if (!startRecording() || !speak())
        return false;
    const qsizetype shown = m_host.screens().size();
    return stopRecording() && m_host.waitForScreen(QStringLiteral("MainHomeScreen"), shown, NoteTimeout);
}

bool SystemWalk::openNote(int row)
{
    const qsizetype shown = m_host.screens().size();
    return openRow(m_host, row) && m_host.waitForScreen(QStringLiteral("NoteDetailScreen"), shown);
}

bool SystemWalk::backToNotes()
{
    return m_host.pressFor(QStringLiteral("MainHomeScreen"), QStringLiteral("Back"));
}

bool SystemWalk::chooseFormat(const QString &search)
{
    // The search runs half a second after the last key: the other formats go.
    return m_host.press(QStringLiteral("Choose Format")) &&
           m_host.press(QStringLiteral("Search format or category")) && typeText(search) &&
           waitUntil([this] { return !m_host.findNode(QStringLiteral("Quick Summary")); },
                     HostUnderTest::StepTimeout);
}

bool SystemWalk::generate()
{
    const int ready = m_notifications.count(QStringLiteral("Format Ready"));
    return m_host.press(QStringLiteral("Generate")) &&
           waitUntil([this] { return !m_host.findNode(QStringLiteral("Generate")); },
                     HostUnderTest::StepTimeout) &&
           waitUntil([&] { return m_notifications.count(QStringLiteral("Format Ready")) > ready; },
                     NoteTimeout);
}

QString SystemWalk::describe() const
{
    return m_host.describe() + QStringLiteral("\ntold: ") + m_notifications.told();
}

} // namespace voxaly::test
