#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace devserver {

using Json = nlohmann::ordered_json;

/// Hex text of `bytes` bytes from the system's random source.
std::string randomHex(std::size_t bytes);

/// A new record id in the service's 24-hex-digit form.
std::string newRecordId();

/// The current moment as ISO-8601 UTC text with milliseconds, e.g. 2024-05-01T10:00:00.000Z.
std::string isoNowUtc();

std::string trim(std::string_view text);
std::string toLower(std::string_view text);
std::vector<std::string> splitWords(std::string_view text);

std::string htmlEscape(std::string_view text);

/// Nesting deeper than this in a client's JSON is refused: the library copies and prints values
/// recursively, one stack frame per level, and a small body can nest far deeper than any stack.
constexpr int maxJsonDepth = 256;

enum class JsonParseError { None, Invalid, TooDeep };

/// Parses JSON that came from a client, refusing nesting deeper than maxJsonDepth.
/// Gives null and sets `error` when the text is not accepted.
Json parseClientJson(std::string_view text, JsonParseError &error);

/// Percent-encodes everything but the unreserved characters, for a query value.
std::string percentEncode(std::string_view text);

/// The text with the values of `token=` and `code=` query parameters replaced, for logs.
std::string hideSecretParams(std::string_view text);

/// JSON text that never throws on invalid UTF-8 coming from clients.
std::string dumpJson(const Json &value);

/// True for the names the service itself gives stored files; everything else is refused, so
/// no request can reach outside the file folder.
bool isSafeStoredName(std::string_view name);

/// The lower-case extension of a client's file name when it is short and plain, else the empty text.
std::string plainExtension(std::string_view fileName);

} // namespace devserver
