/*
 * Turns a service's answer into a note. decodeBody() makes JSON of the bytes, noteObjectOf() gets
 * the note object out of it, and noteOf() completes that object and builds the model; messageOf()
 * instead picks out a text under "message".
 */
#include "service_answer.h"

#include <QDateTime>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace voxaly::ServiceAnswer {

bool isJsonContentType(const QString &contentType)
{
    // Parameters and letter case are dropped first: "Application/Problem+JSON; charset=utf-8"
    // becomes "application/problem+json" and is accepted by its suffix.
    const QString mediaType = contentType.section(u';', 0, 0).trimmed().toLower();
    if (mediaType == u"application/json"_s || mediaType == u"text/json"_s)
        return true;
    const QString subtype = mediaType.section(u'/', 1);
    return subtype.endsWith(u"+json"_s);
}

std::optional<Json> decodeBody(const QByteArray &bytes, const QString &contentType)
{
    if (isJsonContentType(contentType)) {
        if (bytes.trimmed().isEmpty())
            return std::nullopt;
        Json decoded = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!decoded.is_discarded())
            return decoded;
        // A body that claims JSON but is not: keep what arrived as text.
    }
    return Json(QString::fromUtf8(bytes).toStdString());
}

std::optional<QString> messageOf(const std::optional<Json> &body)
{
    if (!body || !body->is_object())
        return std::nullopt;
    const auto it = body->find("message");
    if (it == body->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<Json> noteObjectOf(const std::optional<Json> &answer)
{
    if (!answer)
        return std::nullopt;
    if (answer->is_object())
        return *answer;
    if (!answer->is_string())
        return std::nullopt;
    // A string answer may itself hold the object as JSON text. Unlike in decodeBody(), broken text
    // throws here, so callers must expect a parse error as well as the exception below.
    Json parsed = Json::parse(answer->get<std::string>());
    if (!parsed.is_object())
        throw std::runtime_error("the answer is not a note object");
    return parsed;
}

TranscriptModel noteOf(Json object, SentAs sent, const std::optional<SecureModel> &format)
{
    // A given format replaces whatever the service sent under that name.
    if (format)
        object["format"] = format->toJson();
    // A null id counts as missing, while any other value, even an empty string, is kept.
    const auto id = object.find("_id");
    if (id == object.end() || id->is_null()) {
        object["_id"] = sent == SentAs::Audio
                            ? std::to_string(QDateTime::currentMSecsSinceEpoch())
                            : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    }
    return TranscriptModel::fromJson(object);
}

} // namespace voxaly::ServiceAnswer
