/*
 * Converts one page of the catalogue between JSON and its record, leaving the entries themselves
 * to SecureModel. The paging values and the status pass through untyped in both directions, and
 * only the list in d has its shape checked.
 */
#include "secure_list_model.h"

namespace voxaly {

using namespace record;

SecureListModel SecureListModel::fromJson(const Json &json)
{
    requireObject(json, "SecureListModel");
    SecureListModel m;
    m.s = readAny(json, "s");
    // A null d leaves the member unset, and toJson then writes null again, so a page without a
    // list stays distinct from one whose list is empty.
    if (const Json &d = value(json, "d"); !d.is_null()) {
        if (!d.is_array())
            throw RecordError("d: expected a list, got " + std::string(d.type_name()));
        std::vector<SecureModel> list;
        list.reserve(d.size());
        for (const Json &element : d)
            list.push_back(SecureModel::fromJson(requireObject(element, "d element")));
        m.d = std::move(list);
    }
    m.page = readAny(json, "page");
    m.limit = readAny(json, "limit");
    m.totalPages = readAny(json, "totalPages");
    m.count = readAny(json, "count");
    return m;
}

Json SecureListModel::toJson() const
{
    Json j = Json::object();
    j["s"] = s;
    if (d) {
        Json list = Json::array();
        for (const SecureModel &model : *d)
            list.push_back(model.toJson());
        j["d"] = std::move(list);
    } else {
        j["d"] = nullptr;
    }
    j["page"] = page;
    j["limit"] = limit;
    j["totalPages"] = totalPages;
    j["count"] = count;
    return j;
}

SecureListModel secureListModelFromJson(const QString &text)
{
    return SecureListModel::fromJson(Json::parse(toStdString(text)));
}

} // namespace voxaly
