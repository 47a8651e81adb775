/*
 * Reads and writes a language record member by member; a missing or null member reads as absent,
 * and toJson writes all eight keys, with null for absent ones.
 */
#include "language_list.h"

namespace voxaly {

using namespace record;

LanguageList LanguageList::fromJson(const Json &json)
{
    requireObject(json, "LanguageList");
    LanguageList m;
    m.id = readText(json, "_id");
    m.sCode = readText(json, "sCode");
    m.lCode = readText(json, "lCode");
    m.notes = readText(json, "notes");
    // An integral 3.0 is accepted as 3, while 3.5 or a text throws RecordError.
    m.whisper = readInteger(json, "whisper");
    m.chat = readInteger(json, "chat");
    m.title = readText(json, "title");
    m.isFavourite = readTruth(json, "isFavourite");
    return m;
}

Json LanguageList::toJson() const
{
    Json j = Json::object();
    j["_id"] = write(id);
    j["sCode"] = write(sCode);
    j["lCode"] = write(lCode);
    j["notes"] = write(notes);
    j["whisper"] = write(whisper);
    j["chat"] = write(chat);
    j["title"] = write(title);
    j["isFavourite"] = write(isFavourite);
    return j;
}

} // namespace voxaly
