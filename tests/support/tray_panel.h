#pragma once

// The test desktop's tray (trayer, see scripts/with-testenv.sh): a panel in the top right corner
// as wide as the icons it holds. Qt cannot tell where an XEmbed icon sits on screen, so tests
// press the panel.

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace voxaly::test {

/// The panel in root coordinates, or nothing while it is not there.
inline std::optional<QRect> trayPanel()
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!xwininfo.waitForFinished(10000))
        return std::nullopt;
    static const QRegularExpression panel(
        QStringLiteral(R"(\("panel" "trayer"\)\s+(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+))"));
    const QRegularExpressionMatch match = panel.match(QString::fromUtf8(xwininfo.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

} // namespace voxaly::test
