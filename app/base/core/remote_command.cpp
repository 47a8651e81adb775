/*
 * Checks the texts of a command and reduces them to one action name, and turns replies into
 * two-item lists and back.
 */
#include "remote_command.h"

using namespace Qt::StringLiterals;

namespace voxaly::RemoteCommand {

bool isCommand(const QStringList &texts)
{
    return !texts.isEmpty() && texts.constFirst() == kMarker;
}

std::optional<QString> actionOf(const QStringList &command)
{
    if (!isCommand(command))
        return std::nullopt;
    // Gives an empty name when only the marker was sent, which matches no action.
    const QString name = command.value(1);
    if (name == u"show"_s || name == u"quit"_s || name == u"record"_s || name == u"stop"_s)
        return name;
    // The marker, "summary" and "3" give "summary3"; "10", "x" or a fourth text gives nothing.
    if (name == u"summary"_s && command.size() == 3) {
        bool isNumber = false;
        const int n = command.at(2).toInt(&isNumber);
        if (isNumber && n >= 0 && n <= 9)
            return name + QString::number(n);
    }
    return std::nullopt;
}

QStringList Reply::toList() const
{
    return {ok ? u"ok"_s : u"error"_s, message};
}

Reply Reply::fromList(const QStringList &list)
{
    if (list.size() != 2 || (list.at(0) != u"ok"_s && list.at(0) != u"error"_s))
        return {false, u"The running instance gave no answer."_s};
    return {list.at(0) == u"ok"_s, list.at(1)};
}

} // namespace voxaly::RemoteCommand
