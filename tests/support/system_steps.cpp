#include "system_steps.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <optional>

#include <QCoroTimer>
#include <QJsonDocument>

#include "preference_store.h"
#include "secure_store.h"
#include "shortcut_controller.h"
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

QList<AccessibleNode> nodesTopFirst(const HostUnderTest &host,
                                    const std::function<bool(const AccessibleNode &)> &wanted)
{
    QList<AccessibleNode> nodes;
    for (const AccessibleNode &node : host.showingNodes()) {
        const bool seen = std::any_of(nodes.cbegin(), nodes.cend(), [&node](const AccessibleNode &other) {
            return other.extents == node.extents;
        });
        if (!seen && wanted(node))
            nodes << node;
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const AccessibleNode &a, const AccessibleNode &b) { return a.extents.y() < b.extents.y(); });
    return nodes;
}

QList<AccessibleNode> rowActions(const HostUnderTest &host)
{
    return nodesTopFirst(host, [](const AccessibleNode &node) {
        return node.name == QStringLiteral("Actions") && !node.extents.isEmpty();
    });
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
    // A row that has just come in is laid out anew as the list's header gives up its room, and
    // a screen fading in drops clicks: click once the row has stayed in one place.
    std::optional<QRect> last;
    QRect actions;
    const bool atRest = waitUntil(
        [&] {
            const QList<AccessibleNode> rows = rowActions(host);
            if (host.inTransition() || row >= rows.size()) {
                last.reset();
                return false;
            }
            actions = rows.at(row).extents;
            const bool same = last == actions;
            last = actions;
            return same;
        },
        HostUnderTest::StepTimeout);
    return atRest && X11Driver::click(QPoint(actions.left() - 150, actions.center().y()));
}

bool storeShortcuts(const QString &userId, const QList<ShortcutModel> &bindings)
{
    Json list = Json::array();
    for (const ShortcutModel &binding : bindings)
        list.push_back(binding.toJson());
    const Json stored{{userId.toStdString(), list.dump()}};
    return PreferenceStore::setString(ShortcutController::kStoreKey, QString::fromStdString(stored.dump()));
}

ShortcutModel withFormat(ShortcutModel binding, const QJsonObject &format)
{
    binding.format = SecureModel::fromJson(
        Json::parse(QJsonDocument(format).toJson(QJsonDocument::Compact).toStdString()));
    binding.action = format.value(QStringLiteral("title")).toString();
    return binding;
}

QString storedToken()
{
    return QCoro::waitFor(SecureStore::read(QStringLiteral("userToken"))).value.value_or(QString());
}

SelectedText captureSelectedText()
{
    // QCoro::waitFor never returns for a task that finished before the wait began, as a capture
    // from the primary selection does: waiting one turn of the loop first avoids that.
    auto afterATurn = []() -> QCoro::Task<SelectedText> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        auto running = SelectedText::capture();
        co_return co_await running;
    };
    return QCoro::waitFor(afterATurn());
}

} // namespace voxaly::test
