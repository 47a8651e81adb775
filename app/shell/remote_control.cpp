/*
 * Defines the remote-control options, turns the parsed ones into a command and carries out such a
 * command with a reply. commandOf builds a list that starts with kMarker; perform has
 * RemoteCommand read the action from such a list, then shows the window, schedules the exit or
 * presses a shortcut. Wrong input makes commandOf throw std::invalid_argument, while perform
 * answers an unknown command with a failed reply.
 */
#include "remote_control.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QTimer>

#include <stdexcept>

#include "application_exit.h"
#include "controller_registry.h"
#include "outcome.h"
#include "preferences_util.h"
#include "recorder_controller.h"
#include "shortcut_controller.h"
#include "task.h"
#include "window_facility.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// These words serve both as option names and as the words put into a command, so the two cannot
// drift apart.
const QString kRecord = u"record"_s;
const QString kStop = u"stop"_s;
const QString kSummary = u"summary"_s;
const QString kShow = u"show"_s;
const QString kQuit = u"quit"_s;

RemoteControl::Reply ok(QString message)
{
    return {true, std::move(message)};
}

RemoteControl::Reply error(QString message)
{
    return {false, std::move(message)};
}

QCoro::Task<RemoteControl::Reply> showWindow()
{
    try {
        auto &window = WindowFacility::instance();
        co_await window.show();
        co_await window.focus();
    } catch (const std::exception &e) {
        co_return error(u"The window could not be shown: "_s + QString::fromUtf8(e.what()));
    }
    co_return ok(u"The window is shown."_s);
}

// The id is taken by value because the coroutine suspends before it uses it, when a caller's
// reference could already be dangling.
QCoro::Task<RemoteControl::Reply> pressBinding(QString id)
{
    ShortcutController *shortcuts = ShortcutController::global();
    const std::optional<QString> token = co_await PreferencesUtil::getUserToken();
    // An empty token counts as signed out, just like a missing one.
    if (!token || token->isEmpty()) {
        // The shortcut's own answer to a signed-out press, so the user sees it too.
        auto unbound = std::make_shared<ShortcutModel>();
        unbound->id = id;
        co_await shortcuts->handleShortcutTriggered(std::move(unbound));
        co_return error(u"Not signed in: sign in to Voxaly Desktop Companion first."_s);
    }
    ShortcutController::Binding binding = shortcuts->binding(id);
    if (!binding) {
        // Signed in a moment ago: the bindings are still being read.
        co_await shortcuts->initUserShortcuts();
        // Looked up again only once; an id still unknown after the reload gets the error below.
        binding = shortcuts->binding(id);
    }
    if (!binding)
        co_return error(u"There is no shortcut "_s + id + u"."_s);

    RecorderController::global();
    // The two ends belong together: report travels with the press, and outcome completes with what
    // is reported through it.
    auto [report, outcome] = OutcomeReport::awaitable();
    // The answer waits for what the press did, not for all it leads to: a stop answers once
    // the file is complete, not after the upload.
    detach(shortcuts->handleShortcutTriggered(binding, std::move(report)));
    const Outcome done = co_await outcome;
    co_return RemoteControl::Reply{done.ok, done.message};
}
} // namespace

QList<QCommandLineOption> RemoteControl::options()
{
    return {
        QCommandLineOption(kRecord,
                           u"Start a recording in the running instance; pause or resume it when one runs."_s),
        QCommandLineOption(kStop, u"Stop the running instance's recording and have it transcribed."_s),
        QCommandLineOption(kSummary, u"Send the selected text through the format of summary slot N (0-9)."_s,
                           u"N"_s),
        QCommandLineOption(kShow, u"Show the running instance's window."_s),
        QCommandLineOption(kQuit, u"Quit the running instance."_s),
    };
}

std::optional<QStringList> RemoteControl::commandOf(const QCommandLineParser &parser)
{
    // The parser must already hold the options from options() and have parsed the arguments. No
    // option given means no remote command, which is not an error; --record with --stop makes two
    // names and throws.
    QStringList given;
    for (const QString &name : {kRecord, kStop, kSummary, kShow, kQuit}) {
        if (parser.isSet(name))
            given << name;
    }
    if (given.isEmpty())
        return std::nullopt;
    if (given.size() > 1)
        throw std::invalid_argument("Give one of --record, --stop, --summary, --show and --quit at a time.");
    if (given.constFirst() != kSummary)
        return QStringList{kMarker, given.constFirst()};
    const QString slot = parser.value(kSummary);
    bool isNumber = false;
    const int n = slot.toInt(&isNumber);
    // The length check turns away spellings that toInt accepts: "07" parses to 7 and is in range,
    // but has two characters. "12" already fails the range check.
    if (!isNumber || n < 0 || n > 9 || slot.size() != 1)
        throw std::invalid_argument("--summary takes a slot number from 0 to 9.");
    return QStringList{kMarker, kSummary, slot};
}

QCoro::Task<RemoteControl::Reply> RemoteControl::perform(QStringList command)
{
    const std::optional<QString> action = RemoteCommand::actionOf(command);
    if (!action)
        co_return error(u"Unknown command."_s);
    if (*action == kShow)
        co_return co_await showWindow();
    if (*action == kQuit) {
        // After the answer has gone out.
        QTimer::singleShot(0, qApp, [] { exitApplication(); });
        co_return ok(u"Quitting."_s);
    }
    // Any other action is taken as a shortcut id, so one without a binding is turned down in
    // pressBinding.
    co_return co_await pressBinding(*action);
}

} // namespace voxaly
