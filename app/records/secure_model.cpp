/*
 * Reads and writes one catalogue format and supplies its display text and hash. Most members stay
 * raw Json, so fromJson takes them in whatever type they arrive and toJson hands them back as they
 * are; isOpen and the two dates are converted. Both directions spell out the same keys, so a
 * member must be added to both to survive a round trip.
 */
#include "secure_model.h"

#include <QHashFunctions>

namespace voxaly {

using namespace record;

SecureModel SecureModel::fromJson(const Json &json)
{
    requireObject(json, "SecureModel");
    SecureModel m;
    m.id = readAny(json, "_id");
    m.userId = readAny(json, "userId");
    m.title = readAny(json, "title");
    m.emoji = readAny(json, "emoji");
    m.isOpen = readTruth(json, "isOpen");
    m.svg = readAny(json, "svg");
    m.description = readAny(json, "description");
    m.info = readAny(json, "info");
    m.catId = readAny(json, "catId");
    m.isActive = readAny(json, "isActive");
    m.v = readAny(json, "__v");
    m.createdAt = readDateTime(json, "createdAt", false);
    m.updatedAt = readDateTime(json, "updatedAt", false);
    m.identifier = readAny(json, "identifier");
    m.isfavourite = readAny(json, "isfavourite");
    m.cat = readAny(json, "cat");
    m.category = readAny(json, "category");
    m.catIdentifier = readAny(json, "catIdentifier");
    return m;
}

Json SecureModel::toJson() const
{
    Json j = Json::object();
    j["_id"] = id;
    j["userId"] = userId;
    j["title"] = title;
    j["emoji"] = emoji;
    j["isOpen"] = write(isOpen);
    j["svg"] = svg;
    j["description"] = description;
    j["info"] = info;
    j["catId"] = catId;
    j["isActive"] = isActive;
    j["__v"] = v;
    j["createdAt"] = write(createdAt);
    j["updatedAt"] = write(updatedAt);
    j["identifier"] = identifier;
    j["isfavourite"] = isfavourite;
    j["cat"] = cat;
    j["category"] = category;
    j["catIdentifier"] = catIdentifier;
    return j;
}

// A text is returned without the quotes that dump() would put around it; other values become JSON
// text, so the number 7 gives "7".
QString SecureModel::textOf(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return toQString(value.dump());
}

// Hashes the id alone because operator== compares the id alone; adding another member here would
// let equal formats hash differently.
size_t qHash(const SecureModel &model, size_t seed) noexcept
{
    return ::qHash(std::hash<Json>()(model.id), seed);
}

} // namespace voxaly
