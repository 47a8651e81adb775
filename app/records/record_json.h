#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>

#include "date_time.h"

namespace voxaly {

using Json = nlohmann::ordered_json;

/// A record could not be read: a value had the wrong JSON type.
class RecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Reading and writing of the member kinds the records share. A missing key and a null value
/// both read as absent; absent members are written as null.
namespace record {

QString toQString(const std::string &text);
std::string toStdString(const QString &text);

/// The object @p value must be; throws RecordError naming @p what otherwise.
const Json &requireObject(const Json &value, std::string_view what);

/// The value under @p key, or null when it is missing.
const Json &value(const Json &object, std::string_view key);

std::optional<QString> readText(const Json &object, std::string_view key);
std::optional<qint64> readInteger(const Json &object, std::string_view key);
/// Any JSON number.
std::optional<double> readReal(const Json &object, std::string_view key);
std::optional<bool> readTruth(const Json &object, std::string_view key);
/// Stored exactly as received; null when absent.
Json readAny(const Json &object, std::string_view key);
/// @p toLocal converts the parsed moment to local time.
std::optional<DateTime> readDateTime(const Json &object, std::string_view key, bool toLocal);

Json write(const std::optional<QString> &value);
Json write(const std::optional<qint64> &value);
Json write(const std::optional<double> &value);
Json write(const std::optional<bool> &value);
Json write(const std::optional<DateTime> &value);

/// Writes a nested record with its own toJson, null when absent.
template<typename R> Json writeRecord(const std::optional<R> &value)
{
    return value ? value->toJson() : Json();
}

/// Reads a nested record, which must be an object when present.
template<typename R> std::optional<R> readRecord(const Json &object, std::string_view key)
{
    const Json &v = value(object, key);
    if (v.is_null())
        return std::nullopt;
    return R::fromJson(requireObject(v, key));
}

} // namespace record
} // namespace voxaly
