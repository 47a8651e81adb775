/*
 * Packs the bindings of several users into one preference text and unpacks them again. The format
 * is JSON inside JSON: each user's list is dumped to a text, and that text is the value under the
 * user's id, so reading parses twice and writing dumps twice.
 */
#include "stored_shortcuts.h"

namespace voxaly::StoredShortcuts {

std::optional<Json> objectOf(const std::optional<QString> &stored)
{
    if (!stored)
        return Json::object();
    // With exceptions off, a malformed text gives a discarded value, which fails the object test.
    Json object = Json::parse(stored->toStdString(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    return object;
}

std::optional<QList<ShortcutModel>> bindingsOf(const std::optional<QString> &stored, const QString &userId)
{
    if (!stored)
        return std::nullopt;
    // Unlike objectOf, this parse throws on malformed text.
    const Json object = Json::parse(stored->toStdString());
    if (!object.is_object())
        return std::nullopt;
    const auto member = object.find(userId.toStdString());
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    const Json array = Json::parse(member->get<std::string>());
    if (!array.is_array())
        return std::nullopt;
    QList<ShortcutModel> bindings;
    for (const Json &element : array)
        bindings << ShortcutModel::fromJson(element);
    return bindings;
}

QString withBindings(const std::optional<QString> &stored, const QString &userId,
                     const QList<ShortcutModel> &bindings)
{
    Json object = objectOf(stored).value_or(Json::object());
    Json array = Json::array();
    for (const ShortcutModel &binding : bindings)
        array.push_back(binding.toJson());
    // Must stay a text, as bindingsOf ignores an entry that is not a string.
    object[userId.toStdString()] = array.dump();
    return QString::fromStdString(object.dump());
}

} // namespace voxaly::StoredShortcuts
