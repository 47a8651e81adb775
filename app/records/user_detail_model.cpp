/*
 * Reads and writes the user's profile, including members that the service sends in more than one
 * shape. Favourite formats may be whole objects or bare ids, and the provider may be an object or
 * a text; fromJson brings each to one type. Only favourites remember the shape they came in, so
 * that toJson can repeat it. The lists differ from single members in that an unset list is written
 * as an empty one.
 */
#include "user_detail_model.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace voxaly {

using namespace record;

// The outer blanks go, the inner ones stay: " anna  LEE " becomes "Anna  Lee". Only blanks
// separate pieces, so "jean-luc" becomes "Jean-luc". A name of nothing but blanks is returned
// untouched.
QString UserDetailModel::capitalizeName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return name;
    QStringList pieces = name.trimmed().split(u' ');
    for (QString &piece : pieces) {
        // Two blanks in a row give an empty piece; keeping it lets join() restore both blanks.
        if (!piece.isEmpty())
            piece = piece.left(1).toUpper() + piece.mid(1).toLower();
    }
    return pieces.join(u' ');
}

UserDetailModel UserDetailModel::fromJson(const Json &json)
{
    requireObject(json, "UserDetailModel");
    UserDetailModel m;
    m.id = readText(json, "_id");
    m.name = readText(json, "name");
    // The changed spelling replaces the received one, so toJson writes the capitalised name.
    if (m.name)
        m.name = capitalizeName(*m.name);
    m.email = readText(json, "email");
    m.password = readText(json, "password");
    m.socialPic = readAny(json, "socialPic");
    m.pic = readAny(json, "pic");
    // Null leaves the list unset. Elements may mix objects and ids, and an element of another type
    // fails the whole profile.
    if (const Json &list = value(json, "favouritePrompts"); !list.is_null()) {
        if (!list.is_array())
            throw RecordError("favouritePrompts: expected a list, got " + std::string(list.type_name()));
        std::vector<FavouritePrompt> prompts;
        for (const Json &element : list) {
            if (element.is_object()) {
                prompts.push_back(FavouritePrompt{SecureModel::fromJson(element), false});
            } else if (element.is_string()) {
                // Only the id is known here and the other members stay null. The flag makes toJson
                // write the bare id instead of an object full of nulls.
                FavouritePrompt byId;
                byId.id = element;
                byId.idOnly = true;
                prompts.push_back(std::move(byId));
            } else {
                throw RecordError("favouritePrompts: unexpected element " + std::string(element.type_name()));
            }
        }
        m.favouritePrompts = std::move(prompts);
    }
    m.defaultPrompt = readRecord<SecureModel>(json, "defaultPrompt");
    m.defaultSummaryLang = readRecord<LanguageList>(json, "defaultSummaryLang");
    m.defaultTranscriptLang = readRecord<LanguageList>(json, "defaultTranscriptLang");
    m.emailVerified = readTruth(json, "emailVerified");
    m.isViaSocial = readTruth(json, "isViaSocial");
    m.onlyTranscript = readTruth(json, "onlyTranscript");
    m.gender = readAny(json, "gender");
    m.role = readText(json, "role");
    // A bare text fills only the value member. No flag records that form, unlike with the
    // favourites.
    if (const Json &provider = value(json, "LLMProvider"); provider.is_string()) {
        AiModel model;
        model.value = toQString(provider.get_ref<const std::string &>());
        m.llmProvider = model;
    } else {
        m.llmProvider = readRecord<AiModel>(json, "LLMProvider");
    }
    m.createdAt = readDateTime(json, "createdAt", false);
    m.updatedAt = readDateTime(json, "updatedAt", false);
    m.v = readInteger(json, "__v");
    if (const Json &langs = value(json, "favouriteLangs"); !langs.is_null()) {
        if (!langs.is_array())
            throw RecordError("favouriteLangs: expected a list, got " + std::string(langs.type_name()));
        // Elements are copied without a type check, and toJson puts them back unchanged.
        m.favouriteLangs = std::vector<Json>(langs.begin(), langs.end());
    }
    return m;
}

Json UserDetailModel::toJson() const
{
    Json j = Json::object();
    j["_id"] = write(id);
    j["name"] = write(name);
    j["email"] = write(email);
    j["password"] = write(password);
    j["socialPic"] = socialPic;
    j["pic"] = pic;
    // Starts as an empty array, so unset and empty favourites both come out as [] and the
    // difference is lost on writing.
    Json prompts = Json::array();
    if (favouritePrompts) {
        for (const FavouritePrompt &prompt : *favouritePrompts) {
            // An entry marked idOnly must hold a text id; one built elsewhere with another type
            // makes the writing throw.
            if (!prompt.idOnly)
                prompts.push_back(prompt.toJson());
            else if (prompt.id.is_string())
                prompts.push_back(prompt.id);
            else
                throw RecordError("Unexpected type in favouritePrompts");
        }
    }
    j["favouritePrompts"] = std::move(prompts);
    j["defaultPrompt"] = writeRecord(defaultPrompt);
    j["defaultSummaryLang"] = writeRecord(defaultSummaryLang);
    j["defaultTranscriptLang"] = writeRecord(defaultTranscriptLang);
    j["LLMProvider"] = writeRecord(llmProvider);
    j["emailVerified"] = write(emailVerified);
    j["isViaSocial"] = write(isViaSocial);
    j["onlyTranscript"] = write(onlyTranscript);
    j["gender"] = gender;
    j["role"] = write(role);
    j["createdAt"] = write(createdAt);
    j["updatedAt"] = write(updatedAt);
    j["__v"] = write(v);
    Json langs = Json::array();
    if (favouriteLangs) {
        for (const Json &lang : *favouriteLangs)
            langs.push_back(lang);
    }
    j["favouriteLangs"] = std::move(langs);
    return j;
}

UserDetailModel userDetailModelFromJson(const QString &text)
{
    return UserDetailModel::fromJson(Json::parse(toStdString(text)));
}

} // namespace voxaly
