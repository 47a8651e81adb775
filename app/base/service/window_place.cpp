/*
 * Turns a window rectangle into compact JSON and back, and offers a stored one for reuse if it
 * still fits a present screen. Missing or malformed text yields nothing.
 */
#include "window_place.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace Qt::StringLiterals;

namespace voxaly::WindowPlace {

QString encode(const QRect &geometry)
{
    const QJsonObject object{{u"x"_s, geometry.x()},
                             {u"y"_s, geometry.y()},
                             {u"width"_s, geometry.width()},
                             {u"height"_s, geometry.height()}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QRect> decode(const QString &stored)
{
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (const QString &key : {u"x"_s, u"y"_s, u"width"_s, u"height"_s}) {
        const QJsonValue value = object.value(key);
        // toInt() gives 0 for a number that is not a whole int, so 10.5 is compared with 0 and
        // refused; a missing key fails isDouble().
        if (!value.isDouble() || value.toDouble() != double(value.toInt()))
            return std::nullopt;
    }
    const int x = object.value(u"x"_s).toInt();
    const int y = object.value(u"y"_s).toInt();
    const int width = object.value(u"width"_s).toInt();
    const int height = object.value(u"height"_s).toInt();
    // QRect keeps the far edges, which must fit in an int too.
    constexpr qint64 kLast = std::numeric_limits<int>::max();
    // Summed in 64 bits, as an int could overflow: x 2147483647 passes with width 1 but not with
    // width 2.
    if (width <= 0 || height <= 0 || qint64(x) + width - 1 > kLast || qint64(y) + height - 1 > kLast)
        return std::nullopt;
    return QRect(x, y, width, height);
}

std::optional<QRect> restorable(const std::optional<QString> &stored, const QList<QRect> &screens)
{
    if (!stored)
        return std::nullopt;
    const std::optional<QRect> geometry = decode(*stored);
    if (!geometry)
        return std::nullopt;
    for (const QRect &screen : screens) {
        // One screen must hold the whole rectangle, so a window spanning two is not restored.
        if (screen.contains(*geometry))
            return geometry;
    }
    return std::nullopt;
}

} // namespace voxaly::WindowPlace
