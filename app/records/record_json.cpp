/*
 * Reads typed members out of a JSON object and writes them back. Members are fetched through
 * value, which gives null for a missing key, so the typed readers treat missing and null alike as
 * absent. A value of the wrong type goes to fail, which throws RecordError naming the key and both
 * types. readDateTime builds on readText and DateTime::parse.
 */
#include "record_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace voxaly::record {

namespace {
[[noreturn]] void fail(std::string_view key, const char *expected, const Json &got)
{
    throw RecordError(std::string(key) + ": expected " + expected + ", got " + got.type_name());
}
} // namespace

QString toQString(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

const Json &requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object())
        fail(what, "an object", value);
    return value;
}

const Json &value(const Json &object, std::string_view key)
{
    // Static, so that the returned reference outlives the call; a reference to a found member
    // lasts only as long as the object does.
    static const Json null;
    // Anything but an object reads as having no members, so a caller that must reject it calls
    // requireObject first.
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::optional<QString> readText(const Json &object, std::string_view key)
{
    const Json &v = value(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        fail(key, "a text", v);
    return toQString(v.get_ref<const std::string &>());
}

std::optional<qint64> readInteger(const Json &object, std::string_view key)
{
    const Json &v = value(object, key);
    if (v.is_null())
        return std::nullopt;
    // is_number_integer is also true for unsigned values, so these are tested first. One above
    // 9223372036854775807 returns from no branch and reaches fail.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        return v.get<qint64>();
    }
    // Some writers put integral values as 3.0.
    if (v.is_number_float()) {
        // NaN fails the trunc comparison and infinity the range check, so neither reaches the
        // cast.
        const double d = v.get<double>();
        // 2^63 itself is a double, but not a qint64.
        if (std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)
            return qint64(d);
    }
    fail(key, "an integer", v);
}

std::optional<double> readReal(const Json &object, std::string_view key)
{
    const Json &v = value(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number())
        fail(key, "a number", v);
    return v.get<double>();
}

std::optional<bool> readTruth(const Json &object, std::string_view key)
{
    const Json &v = value(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_boolean())
        fail(key, "a truth value", v);
    return v.get<bool>();
}

Json readAny(const Json &object, std::string_view key)
{
    return value(object, key);
}

std::optional<DateTime> readDateTime(const Json &object, std::string_view key, bool toLocal)
{
    const auto text = readText(object, key);
    if (!text)
        return std::nullopt;
    auto parsed = DateTime::parse(*text);
    // Malformed text throws and does not pass for an absent date.
    if (!parsed)
        throw RecordError(std::string(key) + ": invalid date-time");
    if (!toLocal)
        return *parsed;
    // At the edge of QDateTime's range the local time may lie beyond it.
    DateTime local = parsed->toLocalTime();
    if (!local.isValid())
        throw RecordError(std::string(key) + ": date-time out of range");
    return local;
}

Json write(const std::optional<QString> &value)
{
    return value ? Json(toStdString(*value)) : Json();
}

Json write(const std::optional<qint64> &value)
{
    return value ? Json(std::int64_t(*value)) : Json();
}

Json write(const std::optional<double> &value)
{
    return value ? Json(*value) : Json();
}

Json write(const std::optional<bool> &value)
{
    return value ? Json(*value) : Json();
}

Json write(const std::optional<DateTime> &value)
{
    // A moment held in local time is written without Z, so reading it back depends on the time
    // zone then in force.
    return value ? Json(toStdString(value->toIsoString())) : Json();
}

} // namespace voxaly::record
