#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace voxaly {

/// Starting system programs, never through a shell.
class ProcessRunner
{
public:
    /// Runs @p program and waits for it to exit; its exit code. Throws std::runtime_error
    /// when it cannot be started.
    static QCoro::Task<int> run(QString program, QStringList arguments);

    /// Starts @p program without waiting for it (a settings window the user closes later).
    /// Throws std::runtime_error when it cannot be started.
    static void startDetached(const QString &program, const QStringList &arguments);

    using Candidate = std::pair<QString, QStringList>;
    /// The first candidate whose program is found on PATH.
    static std::optional<Candidate> firstAvailable(const std::vector<Candidate> &candidates);

    /// Starts the first of @p candidates found on PATH without waiting for it; when none is
    /// found or it cannot be started, logs that @p what could not be opened. True when one
    /// was started.
    static bool startFirstAvailable(const std::vector<Candidate> &candidates, const QString &what);
};

} // namespace voxaly
