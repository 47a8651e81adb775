/*
 * Reads and writes a model record; a missing title or value reads as absent and is written back as
 * null.
 */
#include "ai_model.h"

namespace voxaly {

using namespace record;

AiModel AiModel::fromJson(const Json &json)
{
    requireObject(json, "AiModel");
    AiModel m;
    m.title = readText(json, "title");
    m.value = readText(json, "value");
    return m;
}

Json AiModel::toJson() const
{
    Json j = Json::object();
    j["title"] = write(title);
    j["value"] = write(value);
    return j;
}

} // namespace voxaly
