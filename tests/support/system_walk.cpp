/*
 * Strings the single steps together into a user's way from the notes list to the recorder, a note
 * or the format picker. Steps that wait for something which may have come before count it first,
 * act, and then wait for one beyond that count. A failed step ends its chain, so later actions do
 * not run on the wrong screen. The notification server and the service must be up before a walk
 * begins, and a sentence must be made before it is played.
 */
#include "system_walk.h"

#include <QProcess>
#include <QUrlQuery>

#include "preference_store.h"
#include "system_steps.h"
#include "x11_driver.h"

namespace voxaly::test {

const char *SystemWalk::absentDesktop(Needs needs)
{
    // An empty variable counts as absent, just as an unset one does. The sound server is looked at
    // only for Sound.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        (needs == Sound && qEnvironmentVariableIsEmpty("PULSE_SERVER")))
        return "needs the desktop of scripts/with-testenv.sh";
    return nullptr;
}

QString SystemWalk::prepare(const QStringList &tools)
{
    QString missing = host.missingPrerequisites(tools);
    // Joins the reasons with commas. The checks go on after a failure, so that one message names
    // everything that is lacking.
    const auto add = [&missing](const QString &what) {
        missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + what;
    };
    if (!m_dir.isValid())
        add(QStringLiteral("a temporary folder"));
    if (!notifications.start())
        add(QStringLiteral("the notification server's name on the session bus"));
    if (!devserver.start())
        add(QStringLiteral("the development service"));
    return missing;
}

QString SystemWalk::signedInWithoutDefaultFormat(const QString &name, const QString &email)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("defaultPrompt"), QStringLiteral("none"));
    return devserver.storeSignedInUser(name, email, query);
}

void SystemWalk::darkThemeWhenAsked()
{
    // Only the variable's presence counts: even an empty value asks for the dark theme.
    if (qEnvironmentVariableIsSet("VOXALY_FLOW_DARK"))
        PreferenceStore::setString(QStringLiteral("themeMode"), QStringLiteral("dark"));
}

bool SystemWalk::makeSpeech(const QString &sentence)
{
    m_speech = m_dir.filePath(QStringLiteral("speech.wav"));
    // Waits for the tool to end. A tool that cannot start or crashes gives a negative code, so
    // zero alone means success. At 130 words a minute, a sentence of 26 words lasts about 12
    // seconds.
    return QProcess::execute(QStringLiteral("espeak-ng"),
                             {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                              QStringLiteral("130"), QStringLiteral("-w"), m_speech, sentence}) == 0;
}

bool SystemWalk::speak() const
{
    // Without a sentence made before, this fails and starts no player.
    return !m_speech.isEmpty() && runTool(QStringLiteral("paplay"), {m_speech}, 60000).ok();
}

bool SystemWalk::startAtNotes(const QProcessEnvironment &env)
{
    return host.start(env) && host.waitForScreen(QStringLiteral("MainHomeScreen"));
}

bool SystemWalk::startRecording()
{
    // Both counts are taken before the press, as the program may answer at once. After 4 earlier
    // calls, a "Recording Started" among those 4 does not end the wait.
    const qsizetype told = notifications.calls.size();
    const qsizetype shown = host.screens().size();
    // The test answers the notifications: it must not be busy playing the speech until the
    // recorder has been told it may start.
    return host.press(QStringLiteral("Start Recording")) &&
           host.waitForScreen(QStringLiteral("RecorderScreen"), shown) &&
           notifications.waitNotified(QStringLiteral("Recording Started"), {}, HostUnderTest::StepTimeout,
                                      told);
}

bool SystemWalk::stopRecording()
{
    const qsizetype told = notifications.calls.size();
    return host.press(QStringLiteral("Stop Recording"), QStringLiteral("push button")) &&
           notifications.waitNotified(QStringLiteral("Recording Stopped"), {}, HostUnderTest::StepTimeout,
                                      told);
}

bool SystemWalk::recordNote()
{
    if (!startRecording() || !speak())
        return false;
    // Counted after the speech and before the stop: the notes list where the walk began is already
    // among the screens and must not pass for the return to it.
    const qsizetype shown = host.screens().size();
    return stopRecording() && host.waitForScreen(QStringLiteral("MainHomeScreen"), shown, NoteTimeout);
}

bool SystemWalk::openNote(int row)
{
    // Counted first, so that the screen of a note opened earlier does not end the wait.
    const qsizetype shown = host.screens().size();
    return openRow(host, row) && host.waitForScreen(QStringLiteral("NoteDetailScreen"), shown);
}

bool SystemWalk::backToNotes()
{
    return host.pressFor(QStringLiteral("MainHomeScreen"), QStringLiteral("Back"));
}

// Pressing the search field comes before typing, since the keys go to whatever has the focus. The
// end is told by "Quick Summary" going away, so a search that matches that format runs into the
// time limit.
bool SystemWalk::chooseFormat(const QString &search)
{
    // The search runs half a second after the last key: the other formats go.
    return host.press(QStringLiteral("Choose Format")) &&
           host.press(QStringLiteral("Search format or category")) && typeText(search) &&
           waitUntil([this] { return !host.findNode(QStringLiteral("Quick Summary")); },
                     HostUnderTest::StepTimeout);
}

bool SystemWalk::generate()
{
    // With one result announced earlier, the wait ends at the second. The button must go first: a
    // press without effect then fails after the step's limit, not the much longer one for a note.
    const int ready = notifications.count(QStringLiteral("Format Ready"));
    return host.press(QStringLiteral("Generate")) &&
           waitUntil([this] { return !host.findNode(QStringLiteral("Generate")); },
                     HostUnderTest::StepTimeout) &&
           waitUntil([&] { return notifications.count(QStringLiteral("Format Ready")) > ready; },
                     NoteTimeout);
}

QStringList SystemWalk::rowTitles() const
{
    // A row is a button as wide as the list, named after its note, level with its menu button.
    QStringList titles;
    // Read once, so that the rows are matched against the same look at the tree.
    const QList<AccessibleNode> nodes = host.showingNodes();
    for (const AccessibleNode &actions : rowActions(host)) {
        for (const AccessibleNode &node : nodes) {
            // The point's x comes from the candidate itself, so this asks in effect whether it
            // spans the height of the row's middle. Beside a menu button 40 pixels wide, a title
            // must be wider than 120. A row without a match adds nothing, which moves later titles
            // up.
            if (node.role.contains(QStringLiteral("button")) && node.name != QStringLiteral("Actions") &&
                node.extents.contains(QPoint(node.extents.left() + 5, actions.extents.center().y())) &&
                node.extents.width() > 3 * actions.extents.width()) {
                titles << node.name;
                break;
            }
        }
    }
    return titles;
}

QString SystemWalk::describe() const
{
    return host.describe() + QStringLiteral("\ntold: ") + notifications.told();
}

} // namespace voxaly::test
