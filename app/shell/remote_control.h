#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

#include "remote_command.h"

namespace voxaly {

/// Acting on the running instance from the command line, for desktops where global key grabs do
/// not work and for scripts: each command does what its shortcut or tray item does.
class RemoteControl
{
public:
    using Reply = RemoteCommand::Reply;

    /// --record, --stop, --summary N, --show, --quit.
    static QList<QCommandLineOption> options();
    /// The command the parsed options ask for, in the form handed to the running instance
    /// (marker first); nothing when none was given. Throws std::invalid_argument with the
    /// message to print when the options are wrong.
    static std::optional<QStringList> commandOf(const QCommandLineParser &parser);
    /// Whether @p arguments handed over by a second start are a command.
    static bool isCommand(const QStringList &arguments) { return RemoteCommand::isCommand(arguments); }

    /// Runs @p command in this (the running) instance.
    static QCoro::Task<Reply> perform(QStringList command);

    static inline const QString &kMarker = RemoteCommand::kMarker;
};

} // namespace voxaly
