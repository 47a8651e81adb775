/*
 * Stateless helpers for the rest of the service: random identifiers, timestamps, plain text
 * handling, escaping for HTML and URLs, JSON reading and writing, and checks on file names. The
 * character tests use explicit ASCII ranges rather than the locale, so results do not depend on
 * the machine's settings. Some build on others: record ids come from randomHex(), and the log
 * filter and extension check use toLower().
 */
#include "util.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>

namespace devserver {

std::string randomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    // A short read throws as well, so no caller gets an identifier padded with zero bytes.
    if (!urandom.read(raw.data(), static_cast<std::streamsize>(bytes)))
        throw std::runtime_error("cannot read the system's random source");
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    // Unsigned, because a negative char would index outside the digits. Byte 0x3a becomes "3a",
    // high half first.
    for (unsigned char c : raw) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0x0f]);
    }
    return hex;
}

std::string newRecordId()
{
    return randomHex(12);
}

std::string isoNowUtc()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // The remainder keeps just the part below one second; both parts come from the same reading of
    // the clock, so they belong together.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 40> text{};
    const auto length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    std::array<char, 8> fraction{};
    // Padding to three digits turns 7 ms into ".007Z" and keeps the text at a fixed width.
    std::snprintf(fraction.data(), fraction.size(), ".%03dZ", static_cast<int>(millis));
    return std::string(text.data(), length) + fraction.data();
}

std::string trim(std::string_view text)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    // For text that is all blanks, begin has already reached end, so this loop does not run and
    // the result is empty.
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string toLower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        // Bytes outside A-Z, including those of multi-byte UTF-8 characters, pass through
        // unchanged.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            // A run of blanks ends one word at most, so no empty words appear.
            if (!current.empty())
                words.push_back(std::move(current));
            // A moved-from string has an unspecified value; clearing makes it empty for the next
            // word.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

std::string htmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // Each input character is handled once, so the "&" of an inserted entity is not escaped
        // again. Both quote kinds are covered, which also suits attribute values.
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

Json parseClientJson(std::string_view text, JsonParseError &error)
{
    // Thrown from the parser's callback to stop at the first level too deep, before the rest of
    // a huge body is read into a tree.
    struct TooDeep
    {
    };
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json &) {
        // `depth` counts the containers already open around the one starting.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxJsonDepth)
            throw TooDeep{};
        return true;
    };
    error = JsonParseError::None;
    try {
        // With exceptions off, a syntax error comes back as a discarded value; TooDeep still
        // passes through to the catch below. The text "null" is valid and also gives null, so
        // callers must look at `error` to tell them apart.
        Json value = Json::parse(text.begin(), text.end(), limitDepth, false);
        if (value.is_discarded()) {
            error = JsonParseError::Invalid;
            return nullptr;
        }
        return value;
    } catch (const TooDeep &) {
        error = JsonParseError::TooDeep;
        return nullptr;
    }
}

std::string percentEncode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        // Works byte by byte, so a blank becomes "%20" and the two UTF-8 bytes of "é" become
        // "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[byte >> 4]);
            encoded.push_back(digits[byte & 0x0f]);
        }
    }
    return encoded;
}

std::string hideSecretParams(std::string_view text)
{
    static constexpr std::array<std::string_view, 2> secret{"token=", "code="};
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        result.push_back(c);
        ++i;
        // A parameter name can only begin after one of these separators, so "mytoken=" is left
        // alone. Example: "/app?token=abc&x=1" becomes "/app?token=(hidden)&x=1".
        if (c != '?' && c != '&' && c != ';')
            continue;
        for (const auto name : secret) {
            if (text.size() - i >= name.size() && toLower(text.substr(i, name.size())) == name) {
                // Copied from the input, not from the list, to keep the original upper or lower
                // case.
                result.append(text.substr(i, name.size()));
                i += name.size();
                // Stops on the separator without consuming it, so the outer loop copies it and
                // checks the parameter that follows.
                while (i < text.size() && text[i] != '&' && text[i] != '#' && text[i] != ';')
                    ++i;
                result += "(hidden)";
                break;
            }
        }
    }
    return result;
}

std::string dumpJson(const Json &value)
{
    // Indent -1 prints on a single line, and invalid UTF-8 is replaced instead of raising an
    // exception.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isSafeStoredName(std::string_view name)
{
    if (name.empty() || name.size() > 128)
        return false;
    const auto isPlain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // The first character must be a letter or digit, which rules out names such as ".profile" or
    // "-x".
    if (!isPlain(name.front()))
        return false;
    for (char c : name) {
        if (!isPlain(c) && c != '.' && c != '-' && c != '_')
            return false;
    }
    // Single dots are allowed, but two in a row are refused anywhere, even in "a..b".
    return name.find("..") == std::string_view::npos;
}

std::string plainExtension(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    // No dot, or a dot at the very end, means no extension.
    if (dot == std::string_view::npos || dot + 1 >= fileName.size())
        return {};
    const std::string extension = toLower(fileName.substr(dot + 1));
    // "Talk.MP3" gives "mp3" and "a.tar.gz" gives "gz", but the six letters of "x.backup" are too
    // long and give empty text.
    if (extension.size() > 5)
        return {};
    for (char c : extension) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return {};
    }
    return extension;
}

} // namespace devserver
