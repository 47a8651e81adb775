/*
 * Launches system programs through QProcess, passing the arguments as a list so that none needs
 * quoting. One path awaits the exit in a coroutine, the other detaches and keeps no handle on the
 * child. The fallback launcher looks candidates up, detaches the one found and turns a failed
 * start's exception into a log line and false.
 */
#include "process_runner.h"

#include <QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

#include "logging.h"

using namespace Qt::StringLiterals;

namespace voxaly {

// Parameters are taken by value because the coroutine suspends and still reads the program name
// afterwards, when a caller's temporary could be gone.
QCoro::Task<int> ProcessRunner::run(QString program, QStringList arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    auto coro = qCoro(process);
    if (!co_await coro.start())
        throw std::runtime_error(
            QString(u"Could not start "_s + program + u": "_s + process.errorString()).toStdString());
    // -1 lifts QProcess's default limit of 30 seconds.
    co_await coro.waitForFinished(-1);
    // An exit code means nothing after a crash: a program exiting with 3 gives 3, one killed by a
    // signal gives -1.
    co_return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void ProcessRunner::startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw std::runtime_error(
            QString(u"Could not start "_s + program + u": "_s + process.errorString()).toStdString());
}

std::optional<ProcessRunner::Candidate>
ProcessRunner::firstAvailable(const std::vector<Candidate> &candidates)
{
    // List order is preference.
    for (const Candidate &candidate : candidates) {
        if (!QStandardPaths::findExecutable(candidate.first).isEmpty())
            return candidate;
    }
    return std::nullopt;
}

bool ProcessRunner::startFirstAvailable(const std::vector<Candidate> &candidates, const QString &what)
{
    const std::optional<Candidate> program = firstAvailable(candidates);
    if (!program) {
        qCWarning(lcPlatform).noquote()
            << "Could not open the" << what << "- this desktop has no program for them";
        return false;
    }
    try {
        // Only this candidate is tried: if it fails to start, later ones are not.
        startDetached(program->first, program->second);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcPlatform).noquote() << "Could not open the" << what << "-" << e.what();
        return false;
    }
}

} // namespace voxaly
