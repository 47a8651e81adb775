#include "system_steps.h"

#include <QPoint>
#include <QRect>

#include <algorithm>

#include "x11_driver.h"

namespace voxaly::test {

void shot(const QString &name)
{
    const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                           dir + u'/' + name + QStringLiteral(".png")});
}

bool typeText(const QString &text)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}, 30000)
        .ok();
}

QList<AccessibleNode> rowActions(const HostUnderTest &host)
{
    QList<AccessibleNode> rows;
    for (const AccessibleNode &node : host.showingNodes()) {
        // A removed row's node can linger in the accessibility tree where the next row now is.
        const bool seen = std::any_of(rows.cbegin(), rows.cend(), [&node](const AccessibleNode &row) {
            return row.extents == node.extents;
        });
        if (node.name == QStringLiteral("Actions") && !node.extents.isEmpty() && !seen)
            rows << node;
    }
    std::sort(rows.begin(), rows.end(),
              [](const AccessibleNode &a, const AccessibleNode &b) { return a.extents.y() < b.extents.y(); });
    return rows;
}

bool waitForRowsAtRest(const HostUnderTest &host, int timeoutMs)
{
    QList<QRect> last;
    return waitUntil(
        [&] {
            QList<QRect> now;
            for (const AccessibleNode &row : rowActions(host))
                now << row.extents;
            const bool still = !now.isEmpty() && now == last;
            last = now;
            return still;
        },
        timeoutMs);
}

bool openRow(const HostUnderTest &host, int row)
{
    const QList<AccessibleNode> rows = rowActions(host);
    if (row >= rows.size())
        return false;
    const QRect actions = rows.at(row).extents;
    return X11Driver::click(QPoint(actions.left() - 150, actions.center().y()));
}

} // namespace voxaly::test
