#include "tray_panel.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace voxaly::test {

std::optional<QRect> trayPanel()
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
