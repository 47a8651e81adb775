#pragma once

// What a running process holds, read from /proc, for the benchmarks that start programs.

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace voxaly::bench {

/// The anonymous resident memory of process @p pid in MB; nothing once it has gone.
inline std::optional<double> anonMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral("^RssAnon:\\s*(\\d+) kB"),
                                       QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(status.readAll()));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble() / 1024.0;
}

} // namespace voxaly::bench
