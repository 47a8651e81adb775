#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "record_json.h"
#include "secure_model.h"
#include "transcript_model.h"

namespace voxaly {

/// How the service's answers are read, apart from the network: what a body holds, the service's
/// own explanation in it, and the note an upload or a text request answers with.
namespace ServiceAnswer {

/// application/json, text/json and any +json type, whatever their parameters.
bool isJsonContentType(const QString &contentType);

/// The body as the client hands it on: parsed JSON when its type says JSON and it parses, else
/// the bytes as text; nothing for a JSON type with an empty body.
std::optional<Json> decodeBody(const QByteArray &bytes, const QString &contentType);

/// The service's own explanation in an answer's body ("message"), if it gave one.
std::optional<QString> messageOf(const std::optional<Json> &body);

/// The answer as a note object: an object as it is, a text parsed as JSON (which must hold an
/// object; a text that does not parse throws), anything else nothing.
std::optional<Json> noteObjectOf(const std::optional<Json> &answer);

/// What was sent; it decides the id of an answer that has none.
enum class SentAs { Audio, Text };

/// The note the answer @p object describes, carrying @p format when one was chosen. An answer
/// without `_id` gets one: the current milliseconds for audio, a random UUID for text. Throws
/// RecordError when a member has the wrong type.
TranscriptModel noteOf(Json object, SentAs sent, const std::optional<SecureModel> &format);

} // namespace ServiceAnswer
} // namespace voxaly
