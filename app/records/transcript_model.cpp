/*
 * Reads and writes notes together with the audio data, tags and client description nested in them.
 * TranscriptModel::fromJson drives the reading and passes each nested object to the type that owns
 * it, and toJson mirrors this on the way out. Two members are filled in when the JSON lacks them,
 * the id and the title, so writing a note that was just read can give more than was received.
 */
#include "transcript_model.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace voxaly {

using namespace record;

Tags Tags::fromJson(const Json &json)
{
    requireObject(json, "Tags");
    Tags t;
    t.majorBrand = readText(json, "major_brand");
    t.minorVersion = readText(json, "minor_version");
    t.compatibleBrands = readText(json, "compatible_brands");
    t.encoder = readText(json, "encoder");
    return t;
}

Json Tags::toJson() const
{
    Json j = Json::object();
    j["major_brand"] = write(majorBrand);
    j["minor_version"] = write(minorVersion);
    j["compatible_brands"] = write(compatibleBrands);
    j["encoder"] = write(encoder);
    return j;
}

// The tags are a nested object and go through Tags::fromJson; the other members are converted one
// by one under the service's snake_case keys.
Metadata Metadata::fromJson(const Json &json)
{
    requireObject(json, "Metadata");
    Metadata m;
    m.filename = readText(json, "filename");
    m.nbStreams = readInteger(json, "nb_streams");
    m.nbPrograms = readInteger(json, "nb_programs");
    m.formatName = readText(json, "format_name");
    m.formatLongName = readText(json, "format_long_name");
    m.startTime = readReal(json, "start_time");
    m.duration = readReal(json, "duration");
    m.size = readInteger(json, "size");
    m.bitRate = readInteger(json, "bit_rate");
    m.probeScore = readInteger(json, "probe_score");
    m.tags = readRecord<Tags>(json, "tags");
    return m;
}

Json Metadata::toJson() const
{
    Json j = Json::object();
    j["filename"] = write(filename);
    j["nb_streams"] = write(nbStreams);
    j["nb_programs"] = write(nbPrograms);
    j["format_name"] = write(formatName);
    j["format_long_name"] = write(formatLongName);
    j["start_time"] = write(startTime);
    j["duration"] = write(duration);
    j["size"] = write(size);
    j["bit_rate"] = write(bitRate);
    j["probe_score"] = write(probeScore);
    j["tags"] = writeRecord(tags);
    return j;
}

UserAgent UserAgent::fromJson(const Json &json)
{
    requireObject(json, "UserAgent");
    UserAgent u;
    u.browser = readText(json, "browser");
    u.os = readText(json, "os");
    u.deviceType = readText(json, "deviceType");
    u.version = readText(json, "version");
    u.raw = readText(json, "raw");
    return u;
}

Json UserAgent::toJson() const
{
    Json j = Json::object();
    j["browser"] = write(browser);
    j["os"] = write(os);
    j["deviceType"] = write(deviceType);
    j["version"] = write(version);
    j["raw"] = write(raw);
    return j;
}

// Prefers the trimmed title, then the first line of the summary. A blank title counts as none.
// With neither a title nor a summary the result is empty; "Untitled" stands in only for a summary
// that is present but blank.
QString TranscriptModel::titleFrom(const std::optional<QString> &title, const std::optional<QString> &summary)
{
    const QString trimmed = title ? title->trimmed() : QString();
    if (!trimmed.isEmpty())
        return trimmed;
    if (!summary)
        return {};
    // Trimming first means a non-empty body cannot begin with a line break, so its first line has
    // text: "\n# Plan\nBuy milk" gives "# Plan", with the Markdown mark kept.
    const QString body = summary->trimmed();
    const qsizetype lineEnd = body.indexOf(u'\n');
    const QString firstLine = lineEnd < 0 ? body : body.left(lineEnd);
    return firstLine.isEmpty() ? u"Untitled"_s : firstLine;
}

TranscriptModel TranscriptModel::fromJson(const Json &json)
{
    requireObject(json, "TranscriptModel");
    TranscriptModel n;
    // Kept aside as received, because the member holds the derived title, which also needs the
    // summary.
    const auto title = readText(json, "title");
    n.userId = readText(json, "userId");
    n.text = readText(json, "text");
    n.duration = readReal(json, "duration");
    n.via = readText(json, "via");
    n.file = readText(json, "file");
    n.summary = readText(json, "summary");
    n.metadata = readRecord<Metadata>(json, "metadata");
    n.format = readRecord<SecureModel>(json, "format");
    n.status = readText(json, "status");
    n.noteStatus = readText(json, "noteStatus");
    n.language = readText(json, "language");
    n.userAgent = readRecord<UserAgent>(json, "userAgent");
    const auto id = readText(json, "_id");
    // A new UUID is made at each read, so reading the same JSON without an id twice gives two
    // notes that compare unequal, as equality looks at the id alone.
    n.id = id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    n.createdAt = readDateTime(json, "createdAt", true);
    n.updatedAt = readDateTime(json, "updatedAt", true);
    n.v = readInteger(json, "__v");
    // Has to come after n.summary is read, which is the fallback for a missing title.
    n.title = titleFrom(title, n.summary);
    return n;
}

Json TranscriptModel::toJson() const
{
    Json j = Json::object();
    // Writes the derived title, so one taken from the summary becomes the note's own title in the
    // JSON.
    j["title"] = toStdString(title);
    j["userId"] = write(userId);
    j["text"] = write(text);
    j["duration"] = write(duration);
    j["via"] = write(via);
    j["file"] = write(file);
    j["summary"] = write(summary);
    j["metadata"] = writeRecord(metadata);
    j["format"] = writeRecord(format);
    j["status"] = write(status);
    j["noteStatus"] = write(noteStatus);
    j["language"] = write(language);
    j["userAgent"] = writeRecord(userAgent);
    j["_id"] = toStdString(id);
    j["createdAt"] = write(createdAt);
    j["updatedAt"] = write(updatedAt);
    j["__v"] = write(v);
    return j;
}

} // namespace voxaly
