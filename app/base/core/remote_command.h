#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace voxaly {

/// The remote-control messages between a second start and the running instance, as texts:
/// the command (marker first), and the answer. See RemoteControl for what they do.
namespace RemoteCommand {

inline const QString kMarker = QStringLiteral("--remote-control");

/// Whether @p texts handed over by a second start are a command.
bool isCommand(const QStringList &texts);

/// What @p command asks for: "show", "quit", "record", "stop" or "summary0" … "summary9";
/// nothing for anything else.
std::optional<QString> actionOf(const QStringList &command);

/// What the running instance answers: "ok" or "error", then the message to print.
struct Reply
{
    bool ok = false;
    QString message;
    QStringList toList() const;
    /// Anything but an answer of that form reads as the error that the instance gave none.
    static Reply fromList(const QStringList &list);
};

} // namespace RemoteCommand
} // namespace voxaly
