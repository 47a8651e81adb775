#pragma once

// Steps the system tests share: screenshots of the test desktop, typing, and the notes list's
// rows as the accessibility tree shows them.

#include <QList>
#include <QPoint>
#include <QString>

#include <algorithm>

#include "host_under_test.h"
#include "x11_driver.h"

namespace voxaly::test {

/// A picture of the screen for people to look at, when VOXALY_SCREENSHOT_DIR names a folder.
inline void shot(const QString &name)
{
    const QString dir = qEnvironmentVariable("VOXALY_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                           dir + u'/' + name + QStringLiteral(".png")});
}

/// Types @p text into the focused window as a person would, key by key.
inline bool typeText(const QString &text)
{
    return runTool(QStringLiteral("xdotool"),
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}, 30000)
        .ok();
}

/// The notes list's rows, top first: each row's "Actions" button.
inline QList<AccessibleNode> rowActions(const HostUnderTest &host)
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

/// Opens the note of row @p row (top: 0) by clicking its title.
inline bool openRow(const HostUnderTest &host, int row)
{
    const QList<AccessibleNode> rows = rowActions(host);
    if (row >= rows.size())
        return false;
    const QRect actions = rows.at(row).extents;
    return X11Driver::click(QPoint(actions.left() - 150, actions.center().y()));
}

} // namespace voxaly::test
