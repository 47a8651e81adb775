/*
 * Converts JSON to values for QML and back by walking arrays and objects recursively. On the way
 * out, forQml chooses toScript when an engine shows the owner and toVariant otherwise. On the way
 * back, fromScript and fromVariant call each other, because a script value can wrap a variant and
 * a variant can hold a script value. What has no JSON form, such as a function or a QObject,
 * becomes null or is left out of its object.
 */
#include "qml_value.h"

#include <QDateTime>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstdint>
#include <limits>

namespace voxaly::qmlvalue {

namespace {

using Type = Json::value_t;

// Outside the int range the value becomes a double, which is exact up to 2^53; beyond that it
// rounds, so 9007199254740993 becomes 9007199254740992.
QJSValue scriptInteger(std::int64_t value)
{
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return QJSValue(int(value));
    return QJSValue(double(value));
}

void setMember(QJSEngine &engine, QJSValue &object, const QString &key, const QJSValue &value)
{
    // Assigning "__proto__" would replace the object's prototype instead of adding a member.
    if (key == u"__proto__") {
        // defineProperty adds an own member under that name. Its three flags default to false,
        // which would leave the member read-only and hidden from Object.keys, so they are set to
        // match an ordinary assignment.
        QJSValue descriptor = engine.newObject();
        descriptor.setProperty(QStringLiteral("value"), value);
        descriptor.setProperty(QStringLiteral("enumerable"), true);
        descriptor.setProperty(QStringLiteral("writable"), true);
        descriptor.setProperty(QStringLiteral("configurable"), true);
        QJSValue define = engine.globalObject()
                              .property(QStringLiteral("Object"))
                              .property(QStringLiteral("defineProperty"));
        define.call({object, QJSValue(key), descriptor});
        return;
    }
    object.setProperty(key, value);
}

Json fromNumber(double value)
{
    // Past 2^53 a double no longer holds every integer, so the value stays a number.
    constexpr double kExactIntegers = 9007199254740992.0;
    // JSON has no NaN or infinity; both become null, as in JSON.stringify.
    if (!std::isfinite(value))
        return Json();
    // A script has one number type, so 3 may arrive here as 3.0; it is stored as the integer 3,
    // while 0.5 goes on as a double. Negative zero becomes plain 0.
    if (std::trunc(value) == value && std::fabs(value) <= kExactIntegers)
        return Json(std::int64_t(value));
    return Json(value);
}

Json fromText(const QString &text)
{
    return Json(text.toStdString());
}

Json fromDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return Json();
    // Converting to UTC first makes the text end in Z, so that it names the same moment in
    // whatever time zone it is read.
    return fromText(moment.toUTC().toString(Qt::ISODateWithMs));
}

template<typename Map> Json fromVariantMap(const Map &map)
{
    Json object = Json::object();
    // Members are added in the map's own order: sorted by key for a QVariantMap, unspecified for a
    // QVariantHash.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object[it.key().toStdString()] = fromVariant(it.value());
    return object;
}

Json fromVariantList(const QVariantList &list)
{
    Json array = Json::array();
    for (const QVariant &element : list)
        array.push_back(fromVariant(element));
    return array;
}

} // namespace

QJSValue toScript(QJSEngine &engine, const Json &json)
{
    switch (json.type()) {
    case Type::null:
        return QJSValue(QJSValue::NullValue);
    case Type::boolean:
        return QJSValue(json.get<bool>());
    case Type::number_integer:
        return scriptInteger(json.get<std::int64_t>());
    // The JSON parser stores 5 as unsigned and -5 as signed, so both kinds need a case.
    case Type::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        // The comparison is made in the unsigned type, before any narrowing; a cast to int first
        // could turn a large value into a small or negative one.
        return value <= std::uint64_t(std::numeric_limits<int>::max()) ? QJSValue(int(value))
                                                                       : QJSValue(double(value));
    }
    case Type::number_float:
        return QJSValue(json.get<double>());
    case Type::string:
        return QJSValue(QString::fromStdString(json.get_ref<const std::string &>()));
    case Type::array: {
        QJSValue array = engine.newArray(uint(json.size()));
        quint32 index = 0;
        for (const Json &element : json)
            array.setProperty(index++, toScript(engine, element));
        return array;
    }
    case Type::object: {
        QJSValue object = engine.newObject();
        // The JSON type keeps insertion order, so the members are set in the order the record
        // wrote them.
        for (auto it = json.begin(); it != json.end(); ++it)
            setMember(engine, object, QString::fromStdString(it.key()), toScript(engine, it.value()));
        return object;
    }
    case Type::binary:
    case Type::discarded:
        break;
    }
    return QJSValue(QJSValue::UndefinedValue);
}

QVariant toVariant(const Json &json)
{
    switch (json.type()) {
    case Type::null:
        return QVariant::fromValue(nullptr);
    case Type::boolean:
        return QVariant(json.get<bool>());
    case Type::number_integer:
        return QVariant(qlonglong(json.get<std::int64_t>()));
    case Type::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        // Values that fit become qlonglong, the same type signed integers get, so a caller sees
        // one integer type for both; only larger ones stay qulonglong.
        if (value <= std::uint64_t(std::numeric_limits<qlonglong>::max()))
            return QVariant(qlonglong(value));
        return QVariant(qulonglong(value));
    }
    case Type::number_float:
        return QVariant(json.get<double>());
    case Type::string:
        return QVariant(QString::fromStdString(json.get_ref<const std::string &>()));
    case Type::array: {
        QVariantList list;
        list.reserve(qsizetype(json.size()));
        for (const Json &element : json)
            list.append(toVariant(element));
        return list;
    }
    case Type::object: {
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case Type::binary:
    case Type::discarded:
        break;
    }
    // An invalid variant, distinct from the nullptr variant made for null; fromVariant turns both
    // into null.
    return {};
}

QVariant forQml(const QObject *owner, const Json &json)
{
    // A null owner, or one that no engine shows, gives no engine and falls through to toVariant.
    // The result may therefore hold either a QJSValue or plain Qt containers, and fromVariant
    // reads both.
    if (QJSEngine *engine = owner ? qjsEngine(owner) : nullptr)
        return QVariant::fromValue(toScript(*engine, json));
    return toVariant(json);
}

// The order of the tests matters: dates, functions, QObjects and arrays are script objects too, so
// the isObject branch comes last. Tested earlier, it would turn an array into an object keyed by
// index and a date into an object without its time.
Json fromScript(const QJSValue &value)
{
    if (value.isUndefined() || value.isNull())
        return Json();
    if (value.isBool())
        return Json(value.toBool());
    if (value.isNumber())
        return fromNumber(value.toNumber());
    if (value.isString())
        return fromText(value.toString());
    if (value.isVariant())
        return fromVariant(value.toVariant());
    if (value.isDate())
        return fromDateTime(value.toDateTime());
    // A function gives null here, which is what an array element needs; the object branch below
    // drops such members before they get this far.
    if (value.isCallable() || value.isQObject() || value.isQMetaObject())
        return Json();
    if (value.isArray()) {
        Json array = Json::array();
        const quint32 length = value.property(QStringLiteral("length")).toUInt();
        // Going by length also visits holes, which read as undefined: [1,,3] becomes [1,null,3]
        // and later elements keep their index.
        for (quint32 i = 0; i < length; ++i)
            array.push_back(fromScript(value.property(i)));
        return array;
    }
    if (value.isObject()) {
        Json object = Json::object();
        QJSValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            const QJSValue member = it.value();
            // Undefined members are dropped but null ones stay: {a: undefined, b: null} becomes an
            // object holding only b.
            if (member.isUndefined() || member.isCallable())
                continue;
            object[it.name().toStdString()] = fromScript(member);
        }
        return object;
    }
    return Json();
}

Json fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return Json();
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Json(std::int64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Json(std::uint64_t(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        // An integral double such as 3.0 stays a floating-point number here, unlike in fromNumber;
        // readInteger still accepts it as 3.
        const double number = value.toDouble();
        return std::isfinite(number) ? Json(number) : Json();
    }
    case QMetaType::QString:
        return fromText(value.toString());
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    case QMetaType::QVariantMap:
        return fromVariantMap(value.toMap());
    case QMetaType::QVariantHash:
        return fromVariantMap(value.toHash());
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        // toList turns a QStringList into a list of variants, so both kinds share one path.
        return fromVariantList(value.toList());
    case QMetaType::QJsonValue:
        return fromVariant(value.toJsonValue().toVariant());
    case QMetaType::QJsonObject:
        return fromVariantMap(value.toJsonObject().toVariantMap());
    case QMetaType::QJsonArray:
        return fromVariantList(value.toJsonArray().toVariantList());
    default:
        break;
    }
    // QJSValue gets its type id at run time, so it cannot be a case label and is compared here.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return fromScript(value.value<QJSValue>());
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return Json();
    // Other types with a text form, such as QUrl, are stored as that text; the rest become null.
    if (value.canConvert<QString>())
        return fromText(value.toString());
    return Json();
}

} // namespace voxaly::qmlvalue
